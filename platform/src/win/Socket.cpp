// Windows Sockets 2. Error numbers are those of WSAGetLastError.
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {
namespace {

[[noreturn]] void ThrowLastError() { throw SocketError(WSAGetLastError()); }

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

SOCKET AsSocket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Time left until the deadline, rounded up so a wait never ends early; zero when past.
std::chrono::milliseconds TimeUntil(Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(1 << 30));
}

enum class Wait { kRead, kWrite, kConnect };

// Waits with select for one socket; false when the deadline passed first.
bool WaitFor(SOCKET s, Wait what, Deadline deadline) {
  for (;;) {
    const std::chrono::milliseconds left = TimeUntil(deadline);
    if (left.count() == 0) return false;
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
    if (ready > 0) return true;
    if (ready == SOCKET_ERROR) ThrowLastError();
  }
}

// The first IPv4 address the resolver returns for host; only that one is ever tried.
sockaddr_in FirstAddress(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (resolved != 0) throw SocketError(resolved);  // already a Windows Sockets number
  const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);
  if (addresses == nullptr || addresses->ai_addr == nullptr) throw SocketError(WSANO_DATA);
  sockaddr_in address{};
  std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr), sizeof address,
              reinterpret_cast<unsigned char*>(&address));
  return address;
}

}  // namespace

SocketLibrary::SocketLibrary() {
  WSADATA data;
  const int started = WSAStartup(MAKEWORD(2, 2), &data);
  if (started != 0) throw SocketError(started);
}

SocketLibrary::~SocketLibrary() { WSACleanup(); }

std::string ResolveFirstAddress(const std::string& host) {
  const sockaddr_in address = FirstAddress(host);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.sin_addr);
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : handle_(-1) {
  sockaddr_in address = FirstAddress(host);
  address.sin_port = htons(port);

  SocketHandle s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (s.get() == INVALID_SOCKET) ThrowLastError();
  // Not inherited by processes the host starts while the call runs.
  SetHandleInformation(reinterpret_cast<HANDLE>(s.get()), HANDLE_FLAG_INHERIT, 0);
  u_long nonBlocking = 1;
  if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) ThrowLastError();

  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) ThrowLastError();
    if (!WaitFor(s.get(), Wait::kConnect, deadline)) throw SocketTimeout(SocketTimeout::Phase::kConnect);
    int error = 0;
    int length = sizeof error;
    if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) ThrowLastError();
    if (error != 0) throw SocketError(error);
  }
  handle_ = static_cast<std::intptr_t>(s.release());
}

TcpConnection::~TcpConnection() {
  if (handle_ != -1) closesocket(AsSocket(handle_));
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
  const SOCKET s = AsSocket(handle_);
  while (!bytes.empty()) {
    const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
    const int sent = send(s, bytes.data(), piece, 0);
    if (sent != SOCKET_ERROR) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!WaitFor(s, Wait::kWrite, deadline)) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    } else {
      ThrowLastError();
    }
  }
}

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  const SOCKET s = AsSocket(handle_);
  // Checked before every read, so a peer that keeps data coming cannot stretch the wait.
  if (TimeUntil(deadline).count() == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  for (;;) {
    const int got = recv(s, buffer, piece, 0);
    if (got != SOCKET_ERROR) return static_cast<std::size_t>(got);
    if (WSAGetLastError() != WSAEWOULDBLOCK) ThrowLastError();
    if (!WaitFor(s, Wait::kRead, deadline)) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  }
}

}  // namespace platform
