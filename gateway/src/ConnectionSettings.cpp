#include "gateway/ConnectionSettings.h"

#include "text/Text.h"

namespace gateway {
namespace {

// The longest host name DNS allows.
constexpr std::size_t kLongestHost = 253;

constexpr char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// Consumes prefix from text, ignoring ASCII letter case.
bool ConsumePrefix(std::u16string_view& text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only text is folded, so prefix must be given in lower case; on a mismatch text is left
    // whole.
    if (FoldAscii(text[i]) != prefix[i]) return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

constexpr bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool IsHostUnit(char16_t unit) {
  return IsDigit(unit) || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'-' ||
         unit == u'.';
}

// Decimal digits only, at most `maximum`; leading zeros are fine.
std::optional<unsigned> ParseNumber(std::u16string_view text, unsigned maximum) {
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (const char16_t unit : text) {
    if (!IsDigit(unit)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(unit - u'0');
    // Checked after each digit, so value is at most maximum before the next multiplication and a
    // long run of digits cannot overflow: with 65535, "65536" stops at its last digit.
    if (value > maximum) return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::u16string_view text) {
  ServerAddress address{http::Scheme::kHttp, {}, 0};
  if (ConsumePrefix(text, u"https://")) {
    address.scheme = http::Scheme::kHttps;
  } else {
    // The result is not needed: with or without this prefix the scheme stays http.
    ConsumePrefix(text, u"http://");
  }
  address.port = http::DefaultPort(address.scheme);
  if (const std::size_t colon = text.find(u':'); colon != std::u16string_view::npos) {
    // Split at the first colon: in "a:1:2" the port text is "1:2", which fails on its colon, and
    // "host:" fails as empty.
    const std::optional<unsigned> port = ParseNumber(text.substr(colon + 1), 65535);
    if (!port || *port == 0) return std::nullopt;
    address.port = static_cast<unsigned short>(*port);
    text = text.substr(0, colon);
  }
  // A "/", "?" or "#" (a path, query or fragment), a blank or any other stray
  // character fails here.
  if (text.empty() || text.size() > kLongestHost) return std::nullopt;
  for (const char16_t unit : text) {
    if (!IsHostUnit(unit)) return std::nullopt;
  }
  // Every unit has passed IsHostUnit, so the host is plain ASCII here.
  address.host.assign(text.begin(), text.end());
  return address;
}

std::optional<unsigned> ParseTimeoutMs(std::u16string_view text) {
  const std::optional<unsigned> value = ParseNumber(text, kLongestTimeoutMs);
  // Zero is refused like a malformed number, so a timeout from the file is at least 1.
  if (!value || *value == 0) return std::nullopt;
  return value;
}

bool ApplyServer(std::u16string_view value, ConnectionSettings& settings) {
  const std::optional<ServerAddress> address = ParseServerAddress(value);
  if (!address) return false;
  settings.endpoint.scheme = address->scheme;
  settings.endpoint.host = address->host;
  settings.endpoint.port = address->port;
  settings.server = Origin::kIniFile;
  return true;
}

bool ApplyConnectTimeout(std::u16string_view value, ConnectionSettings& settings) {
  const std::optional<unsigned> timeout = ParseTimeoutMs(value);
  if (!timeout) return false;
  settings.endpoint.connectTimeoutMs = *timeout;
  settings.connectTimeout = Origin::kIniFile;
  return true;
}

bool ApplyReadTimeout(std::u16string_view value, ConnectionSettings& settings) {
  const std::optional<unsigned> timeout = ParseTimeoutMs(value);
  if (!timeout) return false;
  settings.endpoint.readTimeoutMs = *timeout;
  settings.readTimeout = Origin::kIniFile;
  return true;
}

std::optional<ConnectionSettings> ApplyConnectionKeys(const http::Endpoint& builtIn, const ConnectionKeys& keys,
                                                      std::u16string_view& invalidKey) {
  ConnectionSettings settings{builtIn};
  for (const ConnectionKey& key : kConnectionKeys) {
    const std::optional<IniValue>& value = keys.*key.value;
    if (value && !key.apply(*value, settings)) {
      invalidKey = key.name;
      return std::nullopt;
    }
  }
  return settings;
}

std::u16string InvalidValueText(std::u16string_view key) {
  return text::Join({u"Erro no Mivora.ini. Valor inválido em [", kConnectionSection, u"] ", key, u"."});
}

}  // namespace gateway
