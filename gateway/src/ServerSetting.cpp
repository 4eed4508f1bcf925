#include "gateway/ServerSetting.h"

namespace gateway {
namespace {

constexpr unsigned kLargestPort = 65535;

// Case-insensitive, as URL schemes are.
bool TakePrefix(std::u16string_view& text, std::u16string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    if (unit != lowerPrefix[i]) return false;
  }
  text.remove_prefix(lowerPrefix.size());
  return true;
}

bool IsHostUnit(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
         unit == u'.' || unit == u'-';
}

std::optional<unsigned short> ParsePort(std::u16string_view digits) {
  // Five digits keep port at 99999 or less before the range check; "00080" still reads as 80.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned port = 0;
  for (const char16_t unit : digits) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(unit - u'0');
  }
  if (port == 0 || port > kLargestPort) return std::nullopt;
  return static_cast<unsigned short>(port);
}

}  // namespace

std::optional<ServerSetting> ParseServerSetting(std::u16string_view value) {
  ServerSetting setting{http::Scheme::kHttp, {}, 80};
  if (TakePrefix(value, u"https://")) {
    setting.scheme = http::Scheme::kHttps;
    setting.port = 443;
  } else if (!TakePrefix(value, u"http://") && value.find(u"://") != std::u16string_view::npos) {
    return std::nullopt;
  }
  const std::size_t colon = value.find(u':');
  // With no colon, npos makes this the whole value.
  const std::u16string_view host = value.substr(0, colon);
  if (host.empty()) return std::nullopt;
  for (const char16_t unit : host) {
    if (!IsHostUnit(unit)) return std::nullopt;  // also a path, query, fragment or user information
  }
  if (colon != std::u16string_view::npos) {
    // "host:" leaves no digits and "host:80:1" leaves a colon among them; both are refused.
    const std::optional<unsigned short> port = ParsePort(value.substr(colon + 1));
    if (!port) return std::nullopt;
    setting.port = *port;
  }
  setting.host = std::u16string(host);
  return setting;
}

}  // namespace gateway
