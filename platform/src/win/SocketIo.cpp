#include "win/SocketIo.h"

#include <algorithm>
#include <chrono>

#include "platform/Clock.h"
#include "platform/Socket.h"

namespace platform {

void ThrowLastError() { throw SocketError(WSAGetLastError()); }

std::chrono::milliseconds TimeUntil(Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
  return std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(1 << 30));
}

Ready WaitFor(SOCKET s, Wait what, Deadline deadline) {
  for (;;) {
    const std::chrono::milliseconds left = TimeUntil(deadline);
    if (left.count() == 0) return Ready::kTimedOut;
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (what == Wait::kRead) FD_SET(s, &readable);
    if (what != Wait::kRead) FD_SET(s, &writable);
    if (what == Wait::kConnect) FD_SET(s, &failed);  // a failed connect is reported here
    timeval timeout{static_cast<long>(left.count() / 1000), static_cast<long>((left.count() % 1000) * 1000)};
    const int ready = select(0, &readable, &writable, &failed, &timeout);
    if (ready > 0) return FD_ISSET(s, &failed) ? Ready::kFailed : Ready::kReady;
    if (ready == SOCKET_ERROR) ThrowLastError();
  }
}

// A TCP socket that processes started while it is open (the host's, the simulator's
// command) do not inherit.
SOCKET NewSocket() {
  SOCKET s =
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL) return s;
  // A system before the flag (Windows 7 without SP1): the same in two steps.
  s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return s;
}

void SendAllOn(SOCKET s, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
    const int sent = send(s, bytes.data(), piece, 0);
    if (sent != SOCKET_ERROR) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      if (WaitFor(s, Wait::kWrite, deadline) == Ready::kTimedOut) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    } else {
      ThrowLastError();
    }
  }
}

std::size_t ReceiveOn(SOCKET s, char* buffer, std::size_t size, Deadline deadline) {
  const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  for (;;) {
    // Waited for before every read, so a peer that keeps data coming cannot stretch
    // the wait; the reply is rarely there already, so the wait comes first.
    if (WaitFor(s, Wait::kRead, deadline) == Ready::kTimedOut) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    const int got = recv(s, buffer, piece, 0);
    if (got != SOCKET_ERROR) return static_cast<std::size_t>(got);
    if (WSAGetLastError() != WSAEWOULDBLOCK) ThrowLastError();
  }
}

}  // namespace platform
