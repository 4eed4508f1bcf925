// BSD sockets. Every error leaves as its Windows Sockets number.
#include "platform/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace platform {
namespace {

// Translates errno values one by one, so a refused connection becomes 10061 whatever its local
// number is. EAGAIN has no case of its own: where it equals EWOULDBLOCK, as on Linux, a second
// label with the same value would not compile.
int WinsockNumber(int error) {
  switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case ENFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case EPIPE: return 10054;  // writing after the peer reset the connection
    case ENOBUFS: return 10055;
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // An error without a counterpart above keeps its local number.
    default: return error;
  }
}

// getaddrinfo returns its own codes instead of setting errno. EAI_SYSTEM is the exception: the
// reason is then in errno, so this must run before another call can overwrite it.
int ResolverNumber(int code) {
  switch (code) {
    case EAI_NONAME: return 11001;  // no such host
    case EAI_AGAIN: return 11002;   // try again later
    case EAI_FAIL: return 11003;    // cannot recover
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;  // a name without an IPv4 address
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return WinsockNumber(errno);
    default: return 11003;
  }
}

// Reads errno at the moment of the call, so it has to follow the failed system call with nothing
// in between.
[[noreturn]] void ThrowErrno() { throw SocketError(WinsockNumber(errno)); }

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Holds the socket while the TcpConnection constructor can still throw. A constructor that throws
// never gets its own destructor run, so without this owner the descriptor would leak.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, which the destructor skips, so the descriptor is not closed twice.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Milliseconds left until the deadline, rounded up so a wait never ends early; 0 when past.
int MillisecondsUntil(Deadline deadline) {
  // With 0.2 ms left this gives 1, not 0, because WaitFor reads 0 as an expired deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // The cap keeps the value within the int that poll takes. It is about 12 days, and a longer
  // deadline is still honoured because WaitFor loops.
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

// Waits for one poll event; false when the deadline passed first.
bool WaitFor(int fd, short events, Deadline deadline) {
  // The time left is computed again on each turn, so an interrupted poll resumes with the
  // remainder and not the full wait.
  for (;;) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, wait);
    // poll also reports errors and hang-ups here, whether asked for or not. True therefore means
    // that the next call on the socket will not block, not that it will succeed.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) ThrowErrno();
  }
}

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a reset peer is an error, not a signal
#else
constexpr int kSendFlags = 0;
#endif

}  // namespace

SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : handle_(-1) {
  // Asking for IPv4 alone is what allows the result to be copied into a sockaddr_in below.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (resolved != 0) throw SocketError(ResolverNumber(resolved));
  const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);
  if (addresses == nullptr || addresses->ai_addr == nullptr) throw SocketError(11004);
  sockaddr_in address{};
  // The first address in the list is the one used. Copying its bytes avoids reading the sockaddr
  // through a pointer to another type.
  std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr), sizeof address,
              reinterpret_cast<unsigned char*>(&address));
  // getaddrinfo was given no service name, so the port is filled in here, in network byte order.
  address.sin_port = htons(port);

  Descriptor socketFd(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (socketFd.get() < 0) ThrowErrno();
  const int fd = socketFd.get();
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) ThrowErrno();
  // Non-blocking has to be set before connect, or connect itself could block past the timeout.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) ThrowErrno();

  // The clock starts after the name lookup, so the timeout covers the connect alone.
  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // An interrupted connect carries on in the background just like one in progress, so both wait
    // for the outcome instead of calling connect again.
    if (errno != EINPROGRESS && errno != EINTR) ThrowErrno();
    if (!WaitFor(fd, POLLOUT, deadline)) throw SocketTimeout(SocketTimeout::Phase::kConnect);
    int error = 0;
    socklen_t length = sizeof error;
    // Writable means that the attempt has ended, not that it worked; SO_ERROR tells which.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) ThrowErrno();
    if (error != 0) throw SocketError(WinsockNumber(error));
  }
  // Nothing after this can throw, so ownership passes to the destructor without a gap.
  handle_ = socketFd.release();
}

TcpConnection::~TcpConnection() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), kSendFlags);
    if (sent >= 0) {
      // send may take part of the data: if 4 of 10 bytes go out, the loop continues with the
      // remaining 6.
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLOUT, deadline)) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    } else if (errno != EINTR) {
      ThrowErrno();
    }
  }
}

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  // Checked before every read, so a peer that keeps data coming cannot stretch the wait.
  if (MillisecondsUntil(deadline) == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  for (;;) {
    const ssize_t got = recv(fd, buffer, size, 0);
    // Zero is returned like a count: for a non-empty buffer it means the peer has closed its side.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLIN, deadline)) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    } else if (errno != EINTR) {
      ThrowErrno();
    }
  }
}

}  // namespace platform
