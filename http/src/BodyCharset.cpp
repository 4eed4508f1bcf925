#include "BodyCharset.h"

#include "HeadFields.h"
#include "text/Charsets.h"

namespace http {
namespace {

struct CharsetName {
  std::string_view name;
  BodyCharset charset;
};

// Registered names and aliases of the charsets the client decodes.
constexpr CharsetName kNames[] = {
    {"UTF-8", BodyCharset::kUtf8},
    {"csUTF8", BodyCharset::kUtf8},
    {"ISO-8859-1", BodyCharset::kLatin1},
    {"ISO_8859-1:1987", BodyCharset::kLatin1},
    {"ISO_8859-1", BodyCharset::kLatin1},
    {"iso-ir-100", BodyCharset::kLatin1},
    {"latin1", BodyCharset::kLatin1},
    {"l1", BodyCharset::kLatin1},
    {"IBM819", BodyCharset::kLatin1},
    {"CP819", BodyCharset::kLatin1},
    {"csISOLatin1", BodyCharset::kLatin1},
    {"windows-1252", BodyCharset::kWindows1252},
    {"cswindows1252", BodyCharset::kWindows1252},
    {"US-ASCII", BodyCharset::kWindows1252},
    {"iso-ir-6", BodyCharset::kWindows1252},
    {"ANSI_X3.4-1968", BodyCharset::kWindows1252},
    {"ANSI_X3.4-1986", BodyCharset::kWindows1252},
    {"ISO_646.irv:1991", BodyCharset::kWindows1252},
    {"ISO646-US", BodyCharset::kWindows1252},
    {"us", BodyCharset::kWindows1252},
    {"IBM367", BodyCharset::kWindows1252},
    {"cp367", BodyCharset::kWindows1252},
    {"csASCII", BodyCharset::kWindows1252},
};

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// The value of the first charset parameter; the media type before the first ";" is skipped.
std::optional<std::string_view> CharsetParameter(std::string_view contentType) {
  std::size_t next = contentType.find(';');
  while (next != std::string_view::npos) {
    contentType.remove_prefix(next + 1);
    next = contentType.find(';');
    const std::string_view parameter = contentType.substr(0, next);
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && EqualsIgnoringCase(TrimBlanks(parameter.substr(0, equals)), "charset")) {
      return Unquoted(TrimBlanks(parameter.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

}  // namespace

BodyCharset CharsetOf(std::optional<std::string_view> contentType) {
  if (!contentType) return BodyCharset::kLatin1;
  const std::optional<std::string_view> name = CharsetParameter(*contentType);
  if (!name) return BodyCharset::kLatin1;
  for (const CharsetName& known : kNames) {
    if (EqualsIgnoringCase(known.name, *name)) return known.charset;
  }
  return BodyCharset::kLatin1;
}

std::u16string DecodeBody(std::string_view body, BodyCharset charset) {
  switch (charset) {
    case BodyCharset::kUtf8: return text::DecodeUtf8(body);
    case BodyCharset::kWindows1252: return text::DecodeWindows1252(body);
    case BodyCharset::kLatin1: break;
  }
  return text::DecodeLatin1(body);
}

}  // namespace http
