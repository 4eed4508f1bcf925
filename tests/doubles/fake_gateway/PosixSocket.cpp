#include "fake_gateway/PosixSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace fake_gateway {
sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void Fd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // Cleared so that a second Reset cannot close a number the system has since given to another
  // file.
  fd_ = -1;
}

void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

Fd BindTo(std::uint16_t port, bool shared) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.open()) Fail("socket");
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (shared) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  const sockaddr_in address = Loopback(port);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Fail("bind 127.0.0.1:" + std::to_string(port));
  }
  return fd;
}

void StartListening(int fd, int backlog) {
  if (::listen(fd, backlog) != 0) Fail("listen");
}

Fd ListenOn(std::uint16_t port, int backlog) {
  Fd fd = BindTo(port, false);
  StartListening(fd.get(), backlog);
  return fd;
}

Fd ConnectTo(std::uint16_t port, bool blocking) {
  // Without blocking, connect returns while the handshake is still under way.
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0));
  const sockaddr_in address = Loopback(port);
  ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return fd;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void SetTimeouts(int fd, int milliseconds) {
  // Splits into seconds and microseconds: 1500 ms gives 1 and 500000.
  const timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace fake_gateway
