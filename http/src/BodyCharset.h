#pragma once
// Body bytes to text by the charset parameter of Content-Type. Nothing else is
// done to the text: a byte-order mark stays as U+FEFF, blanks and breaks stay.
#include <optional>
#include <string>
#include <string_view>

namespace http {

enum class BodyCharset { kUtf8, kLatin1, kWindows1252 };

// UTF-8; ISO-8859-1 and its aliases; windows-1252; US-ASCII and its aliases read
// as windows-1252. A missing or unregistered name (utf8, for one) is ISO-8859-1.
BodyCharset CharsetOf(std::optional<std::string_view> contentType);
std::u16string DecodeBody(std::string_view body, BodyCharset charset);

}  // namespace http
