/*
 * Trims, replaces and joins UTF-16 text by code unit, with no regard to surrogate pairs.
 */
#include "text/Text.h"

#include <algorithm>

namespace text {

// Returns a view into the caller's text, which must outlive it; an all-blank text gives an empty
// view.
std::u16string_view Trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  // An empty pattern matches everywhere without moving start on, so the loop below would not end.
  if (from.empty()) return std::u16string(text);
  if (from.size() == 1 && to.size() == 1) {  // one unit for another: the text keeps its length
    std::u16string result(text);
    std::replace(result.begin(), result.end(), from.front(), to.front());
    return result;
  }
  std::u16string result;
  result.reserve(text.size());
  std::size_t start = 0;
  // Resumes after each match, so inserted text is not searched again: "aa" to "b" turns "aaa" into
  // "ba".
  for (std::size_t hit; (hit = text.find(from, start)) != std::u16string_view::npos; start = hit + from.size()) {
    result.append(text.substr(start, hit - start));
    result.append(to);
  }
  result.append(text.substr(start));
  return result;
}

std::u16string Join(std::initializer_list<std::u16string_view> parts) {
  std::size_t size = 0;
  for (auto part : parts) size += part.size();
  std::u16string result;
  result.reserve(size);
  for (auto part : parts) result.append(part);
  return result;
}

}  // namespace text
