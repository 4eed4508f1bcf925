/*
 * Trims and joins UTF-16 text: Trim returns a view into its argument, whose units must outlive the
 * result, while Join copies its parts into one new string.
 */
#include "text/Text.h"

namespace text {

std::u16string_view Trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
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
