#!/usr/bin/env bash
# The version a build names itself by (cmake/Version.cmake), in throwaway
# repositories: the commit tagged v<version> gives the version alone; a later commit,
# a tree with changes, and a tree outside git each say what they are. And the
# changelog's sections match: one for this version, "Unreleased" on top unless this
# checkout is the release.
#   version-test.sh --work DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=${2:?usage: version-test.sh --work DIR}
fail() { echo "FAILED: $*" >&2; exit 1; }
version_of() { cmake -DVERSION=2.3.4 -DSOURCE_DIR="$1" -P "$repo/cmake/Version.cmake"; }
expect() {  # label expected folder
  local got
  got=$(version_of "$3")
  echo "$1: $got"
  [ "$got" = "$2" ] || fail "$1: expected $2"
}

rm -rf "$work" && mkdir -p "$work/git" "$work/plain"
git_in() {
  git -C "$work/git" -c user.name=test -c user.email=test@example.invalid -c commit.gpgsign=false -c tag.gpgsign=false \
    -c init.defaultBranch=main "$@"
}
git_in init -q
echo one >"$work/git/file.txt"
git_in add file.txt && git_in commit -q -m one
git_in tag -a v2.3.4 -m "release 2.3.4"
expect "the tagged commit" "2.3.4" "$work/git"
echo changed >"$work/git/file.txt"
expect "the tagged commit with a changed file" "2.3.4-dev+g$(git_in rev-parse --short=12 HEAD).dirty" "$work/git"
git_in commit -q -am two
expect "a later commit" "2.3.4-dev+g$(git_in rev-parse --short=12 HEAD)" "$work/git"
git_in tag v2.3.3 HEAD  # a tag of another version names nothing
expect "a commit tagged for another version" "2.3.4-dev+g$(git_in rev-parse --short=12 HEAD)" "$work/git"
expect "a tree outside git" "2.3.4-dev+outside-git" "$work/plain"
mkdir -p "$work/git/sub"  # a folder inside someone else's repository is not a checkout of ours
expect "a tree inside another repository" "2.3.4-dev+outside-git" "$work/git/sub"

# The version as NuGet and Python write it (scripts/package-version.sh).
while read -r built nuget python; do
  for kind in nuget python; do
    got=$("$repo/scripts/package-version.sh" $kind "$built")
    [ "$got" = "${!kind}" ] || fail "$kind writes $built as $got, not ${!kind}"
  done
  echo "$built: NuGet $nuget, Python $python"
done <<'TABLE'
2.3.4 2.3.4 2.3.4
2.3.4-dev+g0123456789ab 2.3.4-dev-g0123456789ab 2.3.4.dev0+g0123456789ab
2.3.4-dev+g0123456789ab.dirty 2.3.4-dev-g0123456789ab-dirty 2.3.4.dev0+g0123456789ab.dirty
2.3.4-dev+outside-git 2.3.4-dev-outside-git 2.3.4.dev0+outside.git
2.3.4-dev+no-commit 2.3.4-dev-no-commit 2.3.4.dev0+no.commit
TABLE
for bad in "" 2.3 "2.3.4-dev+g0123 x" "2.3.4+g0123"; do
  ! "$repo/scripts/package-version.sh" nuget "$bad" 2>/dev/null || fail "package-version.sh takes \"$bad\""
done

version=$(sed -n 's/^project(Mivora VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
this=$(cmake -DVERSION="$version" -DSOURCE_DIR="$repo" -P "$repo/cmake/Version.cmake")
# The contributors' changelog and the customers' (the zip's) have the same versions.
for changelog in CHANGELOG.md package/CHANGELOG.md; do
  grep -qx "## $version" "$repo/$changelog" || fail "$changelog has no section ## $version"
  first=$(grep -m1 '^## ' "$repo/$changelog")
  if [ "$this" = "$version" ]; then
    [ "$first" = "## $version" ] || fail "the release $version is not the first section of $changelog"
  else
    [ "$first" = "## Unreleased" ] || fail "a build of $this needs \"## Unreleased\" first in $changelog, not $first"
  fi
  echo "$changelog: $first, then ## $version; this checkout builds $this"
done
