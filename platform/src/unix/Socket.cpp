// BSD sockets. Every error leaves as its Windows Sockets number.
#include "platform/Socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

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

// Waits for one poll event; false when the deadline passed first.
bool WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, wait);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) ThrowErrno();
  }
}

// Bounds the next blocking call of the socket. Blocking calls with these limits cost
// far less than a non-blocking socket plus poll: on the loopback benchmark a whole
// SendSMS took 20 to 40% longer with poll.
void SetTimeout(int fd, int option, std::chrono::milliseconds wait) {
  const auto ms = std::max<long long>(wait.count(), 1);
  const timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  if (setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) != 0) ThrowErrno();
}

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a reset peer is an error, not a signal
#else
constexpr int kSendFlags = 0;
#endif

// The first IPv4 address the resolver returns for host; only that one is ever tried.
sockaddr_in FirstAddress(const std::string& host) {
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
  std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr), sizeof address,
              reinterpret_cast<unsigned char*>(&address));
  return address;
}

}  // namespace

SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;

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

  Descriptor socketFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (socketFd.get() < 0) ThrowErrno();
  const int fd = socketFd.get();
  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  SetTimeout(fd, SO_SNDTIMEO, timeout);  // Linux bounds a blocking connect by the send timeout
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINPROGRESS || errno == EAGAIN) throw SocketTimeout(SocketTimeout::Phase::kConnect);
    if (errno != EINTR) ThrowErrno();
    // A signal interrupted the wait; the attempt goes on: wait for its end.
    if (!WaitFor(fd, POLLOUT, deadline)) throw SocketTimeout(SocketTimeout::Phase::kConnect);
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) ThrowErrno();
    if (error != 0) throw SocketError(WinsockNumber(error));
  }
  handle_ = socketFd.release();
}

TcpConnection::~TcpConnection() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const int left = MillisecondsUntil(deadline);
    if (left == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    SetTimeout(fd, SO_SNDTIMEO, std::chrono::milliseconds(left));
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), kSendFlags);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      ThrowErrno();
    }
  }
}

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    // Checked before every read, so a peer that keeps data coming cannot stretch the wait.
    const int left = MillisecondsUntil(deadline);
    if (left == 0) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
    SetTimeout(fd, SO_RCVTIMEO, std::chrono::milliseconds(left));
    const ssize_t got = recv(fd, buffer, size, 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ThrowErrno();
  }
}

}  // namespace platform
