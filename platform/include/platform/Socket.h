#pragma once
// TCP over IPv4 for the gateway client: resolve, connect to the first address once
// within a time limit, send everything, receive before a deadline. Errors carry
// the Windows Sockets error number on every platform (POSIX errno values and
// resolver codes are mapped to it), so the texts built from them are the same
// everywhere.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

// A failed socket call.
class SocketError : public std::exception {
 public:
  explicit SocketError(int number) noexcept : number_(number) {}
  int number() const noexcept { return number_; }
  const char* what() const noexcept override { return "socket error"; }

 private:
  int number_;
};

// A bounded wait that ran out, while connecting or while exchanging data.
class SocketTimeout : public std::exception {
 public:
  enum class Phase { kConnect, kTransfer };
  explicit SocketTimeout(Phase phase) noexcept : phase_(phase) {}
  Phase phase() const noexcept { return phase_; }
  const char* what() const noexcept override { return "socket timeout"; }

 private:
  Phase phase_;
};

// An IPv4 address, its four bytes in network order.
using Ipv4Address = std::array<unsigned char, 4>;

// The lookup TcpConnection makes, on its own (for the client, which resolves before
// its timeouts start, and for diagnostics that time it): the address for host, the
// only one ever tried. A dotted address is read as written; a name goes to the
// system's resolver, which on Windows starts the socket library like a connection.
// Throws SocketError.
Ipv4Address FirstAddress(const std::string& host);
// The same, dotted.
std::string ResolveFirstAddress(const std::string& host);

// One connected TCP socket, closed on destruction. The first connection of the
// process starts the system's socket library (WSAStartup on Windows); it stays
// started until the library is unloaded. Starting and cleaning it up per call would
// let one thread's last WSACleanup close the sockets of calls still running on others.
// A host whose extra WSACleanup took that start away gets it back on the next send.
class TcpConnection : public Stream {
 public:
  // Resolves host (a name or dotted IPv4) to IPv4 addresses and connects to the
  // first one only, once, waiting at most `timeout`.
  // Throws SocketError (also when the socket library cannot start), or SocketTimeout(kConnect).
  TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);
  // Connects to an address already resolved.
  TcpConnection(const Ipv4Address& address, std::uint16_t port, std::chrono::milliseconds timeout);
  ~TcpConnection() override;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Hands all bytes to the system in as few writes as it takes (one, normally).
  // Throws SocketError, or SocketTimeout(kTransfer) once the deadline has passed.
  void SendAll(std::string_view bytes, Deadline deadline) override;
  // Waits for data until the deadline and returns up to size bytes; 0 when the peer
  // has closed. Throws SocketError, or SocketTimeout(kTransfer).
  std::size_t Receive(char* buffer, std::size_t size, Deadline deadline) override;

 private:
  std::intptr_t handle_;  // a file descriptor, or a SOCKET on Windows; -1 when none
};

}  // namespace platform
