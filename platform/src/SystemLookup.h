#pragma once
// The one body of a name lookup through the system's resolver, for both systems:
// IPv4 and TCP only, the first address found. Included after the system's own
// socket headers (netdb.h, ws2tcpip.h), which declare getaddrinfo and addrinfo.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "Address.h"
#include "platform/Socket.h"

namespace platform {

// `lookup(host, hints, &found)` is the system's getaddrinfo (with whatever the
// system needs around it) and gives its code; `number(code)` makes a code other than
// 0 a Windows Sockets number. A lookup that succeeds without an address fails with
// 11004 (WSANO_DATA).
template <class Lookup, class Number>
Ipv4Address FirstIpv4Address(const std::string& host, Lookup lookup, Number number) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int resolved = lookup(host.c_str(), &hints, &found);
  if (resolved != 0) throw SocketError(number(resolved));
  const auto release = [](addrinfo* list) { freeaddrinfo(list); };
  const std::unique_ptr<addrinfo, decltype(release)> addresses(found, release);
  if (addresses == nullptr || addresses->ai_addr == nullptr) throw SocketError(11004);
  Ipv4Address bytes;
  std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr) + offsetof(sockaddr_in, sin_addr),
              bytes.size(), bytes.begin());
  return bytes;
}

}  // namespace platform
