// BSD sockets. Every error leaves as its Windows Sockets number.
#include "platform/Socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <utility>

#include "Address.h"
#include "unix/WinsockErrors.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno() { throw SocketError(WinsockNumber(errno)); }

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Milliseconds left until the deadline, rounded up so a wait never ends early; 0 when past.
int MillisecondsUntil(Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

// The longest single poll. Linux lets a poll end later than asked by a thousandth of
// its timeout (30 ms of 30 s); polls of at most a second end within a millisecond.
constexpr int kLongestPollMs = 1000;

// Waits for one poll event with the time left, so that the wait ends at the deadline.
// (A socket's SO_RCVTIMEO/SO_SNDTIMEO is coarse: the kernel rounds a long timeout up
// by as much as an eighth, 30 s by up to 2 s.) Returns the events, 0 when the
// deadline passed first.
short WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return 0;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, std::min(wait, kLongestPollMs));
    if (ready > 0) return entry.revents;
    if (ready < 0 && errno != EINTR) ThrowErrno();
  }
}

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a reset peer is an error, not a signal
#else
constexpr int kSendFlags = 0;
#endif

}  // namespace

Ipv4Address ResolveWithSystem(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (resolved != 0) throw SocketError(ResolverNumber(resolved));
  const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);
  if (addresses == nullptr || addresses->ai_addr == nullptr) throw SocketError(11004);
  Ipv4Address bytes;
  std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr) + offsetof(sockaddr_in, sin_addr),
              bytes.size(), bytes.begin());
  return bytes;
}

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : handle_(-1) {
  const Ipv4Address ip = FirstAddress(host);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  std::copy(ip.begin(), ip.end(), reinterpret_cast<unsigned char*>(&address.sin_addr));

  // Non-blocking, so that every wait is a poll with the exact time left; a connected
  // socket's poll and recv cost no more than a blocking recv with a timeout set first.
  Descriptor socketFd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (socketFd.get() < 0) ThrowErrno();
  const int fd = socketFd.get();
  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) ThrowErrno();
    // The attempt goes on (also after a signal): wait for its end.
    const short events = WaitFor(fd, POLLOUT, deadline);
    if (events == 0) throw SocketTimeout(SocketTimeout::Phase::kConnect);
    if ((events & (POLLERR | POLLHUP)) != 0) {  // only then can the attempt have failed
      int error = 0;
      socklen_t length = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) ThrowErrno();
      if (error != 0) throw SocketError(WinsockNumber(error));
    }
  }
  handle_ = socketFd.release();
}

TcpConnection::~TcpConnection() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    if (MillisecondsUntil(deadline) == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), kSendFlags);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(fd, POLLOUT, deadline) == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    } else if (errno != EINTR) {
      ThrowErrno();
    }
  }
}

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    // Waited for before every read, so a peer that keeps data coming cannot stretch
    // the wait; the reply is rarely there already, so the wait comes first.
    if (WaitFor(fd, POLLIN, deadline) == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    const ssize_t got = recv(fd, buffer, size, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ThrowErrno();
  }
}

}  // namespace platform
