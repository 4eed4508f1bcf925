#pragma once
// Body bytes to text by the charset parameter of Content-Type. Beyond decoding,
// one thing is done: the byte-order marks at the very start are dropped, however
// many, since they belong to the files the gateway's script was saved in, not to
// the reply. Blanks, line breaks and a U+FEFF anywhere else stay.
#include <optional>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace http {

struct BodyCharset {
  enum class Kind { kUtf8, kLatin1, kWindows1252, kSystem };
  Kind kind = Kind::kLatin1;
  platform::SystemCharset system{};  // for kSystem: the charset as the system's converter knows it
};

// UTF-8; ISO-8859-1 and its aliases; windows-1252; US-ASCII and its aliases read
// as windows-1252, all by the library's own tables; the other registered names of
// http/src/CharsetNames.cpp by the system's converter. A missing or unregistered
// name (utf8, for one) is ISO-8859-1.
BodyCharset CharsetOf(std::optional<std::string_view> contentType);
// A charset the system cannot provide decodes as ISO-8859-1.
std::u16string DecodeBody(std::string_view body, const BodyCharset& charset);

}  // namespace http
