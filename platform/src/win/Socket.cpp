// Windows Sockets 2. Error numbers are those of WSAGetLastError.
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "Address.h"
#include "win/SocketIo.h"

namespace platform {
namespace {

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

class SocketHandle {
 public:
  explicit SocketHandle(SOCKET s) : socket_(s) {}
  ~SocketHandle() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  SOCKET get() const { return socket_; }
  SOCKET release() { return std::exchange(socket_, INVALID_SOCKET); }

 private:
  SOCKET socket_;
};

}  // namespace

Ipv4Address ResolveWithSystem(const std::string& host) {
  StartSocketsOnce();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (resolved != 0) throw SocketError(resolved);  // already a Windows Sockets number
  const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);
  if (addresses == nullptr || addresses->ai_addr == nullptr) throw SocketError(WSANO_DATA);
  Ipv4Address bytes;
  std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr) + offsetof(sockaddr_in, sin_addr),
              bytes.size(), bytes.begin());
  return bytes;
}

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : handle_(-1) {
  StartSocketsOnce();
  const Ipv4Address ip = FirstAddress(host);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  std::copy(ip.begin(), ip.end(), reinterpret_cast<unsigned char*>(&address.sin_addr));

  SocketHandle s(NewSocket());
  if (s.get() == INVALID_SOCKET) ThrowLastError();
  u_long nonBlocking = 1;
  if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) ThrowLastError();

  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) ThrowLastError();
    const Ready ready = WaitFor(s.get(), Wait::kConnect, deadline);
    if (ready == Ready::kTimedOut) throw SocketTimeout(SocketTimeout::Phase::kConnect);
    if (ready == Ready::kFailed) {  // only then can the attempt have failed
      int error = 0;
      int length = sizeof error;
      if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) ThrowLastError();
      if (error != 0) throw SocketError(error);
    }
  }
  handle_ = static_cast<std::intptr_t>(s.release());
}

TcpConnection::~TcpConnection() {
  if (handle_ != -1) closesocket(AsSocket(handle_));
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
  SendAllOn(AsSocket(handle_), bytes, deadline);
}

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  return ReceiveOn(AsSocket(handle_), buffer, size, deadline);
}

}  // namespace platform
