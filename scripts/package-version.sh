#!/usr/bin/env bash
# The build's version (cmake/Version.cmake) as NuGet or Python must write it:
#   package-version.sh nuget|python VERSION
# A release (1.0.0) stays as it is. A development build, 1.0.0-dev+g<commit>[.dirty]:
#   NuGet  1.0.0-dev-g<commit>[-dirty]   (NuGet 2 clients take no "+" and no dotted
#                                         pre-release; every client takes this one)
#   Python 1.0.0.dev0+g<commit>[.dirty]  (a development release with a local label)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: package-version.sh nuget|python VERSION" >&2; exit 2; }
kind=$1 version=$2
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-dev\+[0-9A-Za-z.-]+)?$ ]] ||
  { echo "package-version.sh: not a version of this build: $version" >&2; exit 2; }
base=${version%%-dev+*}
if [ "$base" = "$version" ]; then
  echo "$version"
  exit 0
fi
label=${version#*-dev+}
case $kind in
  nuget) echo "$base-dev-${label//./-}" ;;
  python) echo "$base.dev0+${label//-/.}" ;;
  *) echo "package-version.sh: nuget or python, not $kind" >&2; exit 2 ;;
esac
