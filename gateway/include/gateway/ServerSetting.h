#pragma once
// The gateway's address as a configuration value names it: "host", "host:port",
// "http://host[:port]" or "https://host[:port]". Without a port, 80 for http and
// 443 for https, as in a URL.
#include <optional>
#include <string>
#include <string_view>

#include "http/Endpoint.h"

namespace gateway {

struct ServerSetting {
  http::Scheme scheme;
  std::u16string host;
  unsigned short port;
};

// nullopt when the value is none of those forms: empty, an unknown scheme, an empty
// host or one with other characters than letters, digits, "." and "-", an empty
// port, a port of 0 or above 65535 or with anything but digits, a path, a query,
// a fragment or user information.
std::optional<ServerSetting> ParseServerSetting(std::u16string_view value);

}  // namespace gateway
