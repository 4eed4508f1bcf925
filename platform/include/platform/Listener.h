#pragma once
// The server side of TCP on the loopback address, for the tools and tests that stand
// in for a gateway (the library itself only connects): listen on 127.0.0.1, accept
// within a bounded wait, and exchange bytes with each client with bounded waits.
// Errors are SocketError with the Windows Sockets number, as for TcpConnection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

// One accepted client, closed on destruction. Not inherited by processes started
// while it is open.
class AcceptedConnection : public Stream {
 public:
  explicit AcceptedConnection(std::intptr_t handle) : handle_(handle) {}
  ~AcceptedConnection() override;
  AcceptedConnection(const AcceptedConnection&) = delete;
  AcceptedConnection& operator=(const AcceptedConnection&) = delete;

  void SendAll(std::string_view bytes, Deadline deadline) override;
  std::size_t Receive(char* buffer, std::size_t size, Deadline deadline) override;

  // Sends the end of the stream: the client reads 0 once it has everything sent before.
  void ShutdownSend();
  // Makes the close at destruction a reset (RST) instead of an orderly close.
  void ResetOnClose();
  // Shuts the connection both ways, so that a wait on it in another thread ends now.
  // Safe while the connection is open; the closing stays with its owner.
  void Interrupt();

 private:
  std::intptr_t handle_;  // a file descriptor, or a SOCKET on Windows
};

class LoopbackListener {
 public:
  // Listens on 127.0.0.1:port (0: any free port). Throws SocketError (10048 when
  // the port is in use).
  explicit LoopbackListener(std::uint16_t port);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // The next client, or null when none came before the deadline. Throws SocketError.
  std::unique_ptr<AcceptedConnection> Accept(Deadline deadline);
  // The port it listens on: the one asked for, or the free one it took.
  std::uint16_t port() const { return port_; }

 private:
  std::intptr_t handle_;
  std::uint16_t port_ = 0;
};

}  // namespace platform
