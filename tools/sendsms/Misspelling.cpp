/*
 * Suggests known keys for an unknown one by edit distance, and falls back to a common beginning
 * when no key is near enough. NearestKeys returns views into the strings behind its known list, so
 * those must outlive the result; Alternatives joins them into text for a message.
 */
#include "sendsms/Misspelling.h"

#include <algorithm>

namespace sendsms {
namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Edits (insert, delete, replace one letter) from a to b, letter case aside.
std::size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  // One row of the distance table is enough: before each pass it holds the distances for the
  // previous prefix of a, and diagonal keeps the upper-left value that the pass overwrites.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Upper(a[i - 1]) == Upper(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool StartsWith(std::u16string_view text, std::u16string_view start) {
  // Between texts of equal length, distance 0 means equal apart from ASCII letter case.
  return text.size() >= start.size() && EditDistance(text.substr(0, start.size()), start) == 0;
}

}  // namespace

std::vector<std::u16string_view> NearestKeys(std::u16string_view unknown,
                                             const std::vector<std::u16string_view>& known) {
  std::vector<std::u16string_view> nearest;
  std::size_t best = 3;
  for (const std::u16string_view key : known) {
    const std::size_t distance = EditDistance(unknown, key);
    // The bound depends on the key's length: a five-letter key gives 5 / 2 = 2, so it accepts one
    // edit at most.
    if (distance >= key.size() / 2 || distance > best) continue;
    // A nearer key discards those collected so far, while a tie is added beside them.
    if (distance < best) nearest.clear();
    best = distance;
    nearest.push_back(key);
  }
  // Fewer than four letters begin too many words to be a useful hint, so they get no prefix
  // search.
  if (!nearest.empty() || unknown.size() < 4) return nearest;
  for (const std::u16string_view key : known) {
    if (StartsWith(key, unknown) || StartsWith(unknown, key)) nearest.push_back(key);
  }
  return nearest;
}

std::u16string Alternatives(const std::vector<std::u16string_view>& keys) {
  std::u16string text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) text += u" or ";
    text += keys[i];
  }
  return text;
}

}  // namespace sendsms
