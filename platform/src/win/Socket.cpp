// Windows Sockets 2. Error numbers are those of WSAGetLastError.
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "Address.h"
#include "SystemLookup.h"
#include "platform/Clock.h"
#include "win/SocketIo.h"

namespace platform {
namespace {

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
// Started through the system's own once-only primitive: a function-local static
// would bring the C++ runtime's guard, and with it a threads library, into the DLL.
class SocketsStarted {
 public:
  constexpr SocketsStarted() = default;
  ~SocketsStarted() {
    if (started_ && !ProcessIsExiting()) WSACleanup();
  }
  SocketsStarted(const SocketsStarted&) = delete;
  SocketsStarted& operator=(const SocketsStarted&) = delete;

  // A failed start leaves nothing behind; the next connection tries again.
  void Start() {
    Attempt attempt{this, 0};
    if (!InitOnceExecuteOnce(&once_, &StartOnce, &attempt, nullptr)) throw SocketError(attempt.error);
  }

 private:
  struct Attempt {
    SocketsStarted* sockets;
    int error;
  };

  // Runs inside the system's once-only call, on one thread: it reports, never throws.
  static BOOL CALLBACK StartOnce(INIT_ONCE*, void* parameter, void**) {
    auto* attempt = static_cast<Attempt*>(parameter);
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"ws2_32.dll", &pinned);
    WSADATA data;
    attempt->error = WSAStartup(MAKEWORD(2, 2), &data);
    attempt->sockets->started_ = attempt->error == 0;
    return attempt->sockets->started_ ? TRUE : FALSE;
  }

  INIT_ONCE once_ = INIT_ONCE_STATIC_INIT;
  bool started_ = false;  // read again only at unload, when no call runs
};

constinit SocketsStarted sockets;

// A host that calls WSACleanup more often than it called WSAStartup (old code, some
// component libraries) takes the library's start away with its own, and every later
// socket call reports WSANOTINITIALISED. Such a step starts Windows Sockets again and
// is tried once more. The reference this adds is the one the host took; threads that
// meet the same loss at once may add one each, which only keeps Winsock started.
void StartSocketsAgain() {
  WSADATA data;
  const int started = WSAStartup(MAKEWORD(2, 2), &data);
  if (started != 0) throw SocketError(started);
}

}  // namespace

void StartSocketsOnce() { sockets.Start(); }

Ipv4Address ResolveWithSystem(const std::string& host) {
  StartSocketsOnce();
  const auto lookup = [](const char* name, const addrinfo* hints, addrinfo** found) {
    int resolved = getaddrinfo(name, nullptr, hints, found);
    if (resolved == WSANOTINITIALISED) {
      StartSocketsAgain();
      resolved = getaddrinfo(name, nullptr, hints, found);
    }
    return resolved;
  };
  return FirstIpv4Address(host, lookup, [](int code) { return code; });  // already a Windows Sockets number
}

// For a name the resolver starts the socket library itself; the connection starts it in any case.
TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : TcpConnection(FirstAddress(host), port, timeout) {}

TcpConnection::TcpConnection(const Ipv4Address& ip, std::uint16_t port, std::chrono::milliseconds timeout)
    : handle_(-1) {
  StartSocketsOnce();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  std::copy(ip.begin(), ip.end(), reinterpret_cast<unsigned char*>(&address.sin_addr));

  // The first socket call of a send with a dotted address; the steps after it use a
  // socket that a cleanup would have closed, so a start there would not bring it back.
  SOCKET created = NewSocket();
  if (created == INVALID_SOCKET && WSAGetLastError() == WSANOTINITIALISED) {
    StartSocketsAgain();
    created = NewSocket();
  }
  SocketHandle s(created);
  if (s.get() == INVALID_SOCKET) ThrowLastError();
  u_long nonBlocking = 1;
  if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) ThrowLastError();
  // The request is written whole, so nothing waits to be coalesced: without this, a
  // TLS request's second record waits for the server's delayed ACK. Best effort.
  const BOOL noDelay = TRUE;
  setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);

  const Deadline deadline = Now() + timeout;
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
  const SOCKET s = AsSocket(handle_);
  const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
  for (;;) {
    // The deadline before every read, so a peer that keeps data coming cannot stretch
    // the wait.
    if (TimeUntil(deadline).count() == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    // Read first, wait only when nothing is there: under Wine the reply has mostly
    // arrived by now, and each select is one more round trip to the wineserver.
    const int got = recv(s, buffer, piece, 0);
    if (got != SOCKET_ERROR) return static_cast<std::size_t>(got);
    if (WSAGetLastError() != WSAEWOULDBLOCK) ThrowLastError();
    if (WaitFor(s, Wait::kRead, deadline) == Ready::kTimedOut) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  }
}

}  // namespace platform
