// Windows Sockets 2. Error numbers are those of WSAGetLastError.
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "Address.h"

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
enum class Ready { kTimedOut, kReady, kFailed };

// Waits with select for one socket until it is ready or, for a connect, has failed;
// kTimedOut when the deadline passed first.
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

// True while the process ends (ExitProcess), as opposed to the library being unloaded
// with FreeLibrary. Both run the library's static destructors.
bool ProcessIsExiting() {
  using ShutdownQuery = BOOLEAN(WINAPI*)();
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto query = ntdll == nullptr ? nullptr
                                      : reinterpret_cast<ShutdownQuery>(reinterpret_cast<void (*)()>(
                                            GetProcAddress(ntdll, "RtlDllShutdownInProgress")));
  return query != nullptr && query() != FALSE;
}

// The library's one reference to Windows Sockets, taken by the first connection.
// At FreeLibrary no call can be running (the host may not unload code it is still
// in), so the reference is given back there. At process exit it is not: the other
// threads have already been ended wherever they were, perhaps inside Winsock holding
// its locks, and the system releases everything anyway.
// ws2_32.dll itself stays mapped once used: under Wine a ws2_32 unloaded with the
// library and loaded again hands out sockets that fail (error 10038), so a host that
// loads the library for each send would fail every send after its first.
class SocketsStarted {
 public:
  SocketsStarted() {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"ws2_32.dll", &pinned);
    WSADATA data;
    const int started = WSAStartup(MAKEWORD(2, 2), &data);
    if (started != 0) throw SocketError(started);
  }
  ~SocketsStarted() {
    if (!ProcessIsExiting()) WSACleanup();
  }
  SocketsStarted(const SocketsStarted&) = delete;
  SocketsStarted& operator=(const SocketsStarted&) = delete;
};

// A failed start leaves nothing behind; the next connection tries again.
void StartSocketsOnce() { static const SocketsStarted started; }

// A TCP socket that processes the host starts while the call runs do not inherit.
SOCKET NewSocket() {
  SOCKET s =
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL) return s;
  // A system before the flag (Windows 7 without SP1): the same in two steps.
  s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return s;
}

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
  const SOCKET s = AsSocket(handle_);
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

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  const SOCKET s = AsSocket(handle_);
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
