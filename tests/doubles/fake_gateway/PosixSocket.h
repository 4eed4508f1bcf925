#pragma once
// The few POSIX socket pieces the fake gateway is built from: an owned descriptor
// the loopback address and a listener on it. Throws std::runtime_error with errno's text.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <utility>

namespace fake_gateway {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

[[noreturn]] void Fail(const std::string& what);

// 127.0.0.1:port.
sockaddr_in Loopback(std::uint16_t port);

// Listens on 127.0.0.1:port (0: any free port) with the given backlog.
Fd ListenOn(std::uint16_t port, int backlog);
// Bound to 127.0.0.1:port (0: any free port), not listening yet: a connect to it is
// refused. `shared` (SO_REUSEPORT): another socket of this program may be bound to the
// same port before this one closes, so that the port is never free in between.
Fd BindTo(std::uint16_t port, bool shared);
void StartListening(int fd, int backlog);
// Connects without waiting (the socket is non-blocking unless `blocking`); the
// result of the connect is not looked at.
Fd ConnectTo(std::uint16_t port, bool blocking);
std::uint16_t PortOf(int fd);
void SetTimeouts(int fd, int milliseconds);

}  // namespace fake_gateway
