// The loopback server side on Windows Sockets 2.
#include "platform/Listener.h"

#include <winsock2.h>

#include "platform/Socket.h"
#include "win/SocketIo.h"

namespace platform {

AcceptedConnection::~AcceptedConnection() {
  if (handle_ != -1) closesocket(AsSocket(handle_));
}

void AcceptedConnection::SendAll(std::string_view bytes, Deadline deadline) {
  SendAllOn(AsSocket(handle_), bytes, deadline);
}

std::size_t AcceptedConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  return ReceiveOn(AsSocket(handle_), buffer, size, deadline);
}

void AcceptedConnection::ShutdownSend() { shutdown(AsSocket(handle_), SD_SEND); }

void AcceptedConnection::ResetOnClose() {
  const linger abort{1, 0};  // a close with a zero linger time sends RST, not FIN
  setsockopt(AsSocket(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

void AcceptedConnection::Interrupt() { shutdown(AsSocket(handle_), SD_BOTH); }

LoopbackListener::LoopbackListener(std::uint16_t port) : handle_(-1) {
  StartSocketsOnce();
  const SOCKET s = NewSocket();
  if (s == INVALID_SOCKET) ThrowLastError();
  // Exclusive: on Windows SO_REUSEADDR would let a second listener take the same port.
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  u_long nonBlocking = 1;
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0 ||
      ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    const int error = WSAGetLastError();
    closesocket(s);
    throw SocketError(error);
  }
  handle_ = static_cast<std::intptr_t>(s);
  int size = sizeof address;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { closesocket(AsSocket(handle_)); }

std::unique_ptr<AcceptedConnection> LoopbackListener::Accept(Deadline deadline) {
  const SOCKET listener = AsSocket(handle_);
  for (;;) {
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client != INVALID_SOCKET) {
      // An accepted socket takes the listener's properties, non-blocking included, but
      // not reliably its inheritance: cleared here, before any process is started.
      SetHandleInformation(reinterpret_cast<HANDLE>(client), HANDLE_FLAG_INHERIT, 0);
      u_long nonBlocking = 1;
      ioctlsocket(client, FIONBIO, &nonBlocking);
      return std::make_unique<AcceptedConnection>(static_cast<std::intptr_t>(client));
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      if (WaitFor(listener, Wait::kRead, deadline) == Ready::kTimedOut) return nullptr;
    } else if (error != WSAECONNRESET && error != WSAEINTR) {
      throw SocketError(error);
    }
  }
}

}  // namespace platform
