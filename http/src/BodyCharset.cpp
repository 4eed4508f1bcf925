#include "BodyCharset.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "CharsetNames.h"
#include "HeadFields.h"
#include "text/Charsets.h"

namespace http {
namespace {

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// Whether the text starts with "charset=", the letters in either case: the parameter
// nearly every reply names its charset by, written as it nearly always is. Its name is
// then known without looking for the "=" (it has none before) or dropping blanks.
bool StartsWithCharsetEquals(std::string_view text) {
  static constexpr char kCharsetEquals[8] = {'c', 'h', 'a', 'r', 's', 'e', 't', '='};
  static constexpr char kLetters[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', '\0'};  // 0x20 lowers a letter
  if (text.size() < sizeof kCharsetEquals) return false;
  std::uint64_t start, wanted, letters;
  std::memcpy(&start, text.data(), sizeof start);
  std::memcpy(&wanted, kCharsetEquals, sizeof wanted);
  std::memcpy(&letters, kLetters, sizeof letters);
  return (start | letters) == wanted;
}

// The value of the first charset parameter; the media type before the first ";" is skipped.
std::optional<std::string_view> CharsetParameter(std::string_view contentType) {
  std::size_t next = contentType.find(';');
  while (next != std::string_view::npos) {
    contentType.remove_prefix(next + 1);
    while (!contentType.empty() && IsSpaceOrTab(contentType.front())) contentType.remove_prefix(1);
    next = contentType.find(';');
    const std::string_view parameter = contentType.substr(0, next);
    if (StartsWithCharsetEquals(parameter)) return Unquoted(TrimBlanks(parameter.substr(8)));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && EqualsIgnoringCase(TrimBlanks(parameter.substr(0, equals)), "charset")) {
      return Unquoted(TrimBlanks(parameter.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

constexpr char16_t kByteOrderMark = 0xFEFF;

std::u16string Decoded(std::string_view body, const BodyCharset& charset) {
  switch (charset.kind) {
    case BodyCharset::Kind::kUtf8: return text::DecodeUtf8(body);
    case BodyCharset::Kind::kWindows1252: return text::DecodeWindows1252(body);
    case BodyCharset::Kind::kSystem:
      if (std::optional<std::u16string> text = platform::SystemDecodeCharset(charset.system, body)) {
        return std::move(*text);
      }
      break;  // a charset the system does not provide
    case BodyCharset::Kind::kLatin1: break;
  }
  return text::DecodeLatin1(body);
}

}  // namespace

BodyCharset CharsetOf(std::optional<std::string_view> contentType) {
  if (!contentType) return {};
  const std::optional<std::string_view> name = CharsetParameter(*contentType);
  if (!name) return {};
  return RegisteredCharset(*name).value_or(BodyCharset{});
}

std::u16string DecodeBody(std::string_view body, const BodyCharset& charset) {
  // Every mark at the start goes, before the charset is looked at and after decoding:
  // a PHP script and each file it includes, saved with a mark, send one apiece, and a
  // mark left in front would make a refusal look like a message id. In a charset other
  // than UTF-8 the mark is the decoded text's first character. A mark inside stays.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  while (body.starts_with(kUtf8Mark)) body.remove_prefix(kUtf8Mark.size());
  std::u16string text = Decoded(body, charset);
  const std::size_t marks = text.find_first_not_of(kByteOrderMark);
  text.erase(0, marks == std::u16string::npos ? text.size() : marks);
  return text;
}

}  // namespace http
