// BSD sockets. Every error leaves as its Windows Sockets number.
#include "platform/Socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <utility>

#include "Address.h"
#include "SystemLookup.h"
#include "platform/Clock.h"
#include "unix/SocketIo.h"
#include "unix/WinsockErrors.h"

namespace platform {
namespace {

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

}  // namespace

Ipv4Address ResolveWithSystem(const std::string& host) {
  const auto lookup = [](const char* name, const addrinfo* hints, addrinfo** found) {
    return getaddrinfo(name, nullptr, hints, found);
  };
  return FirstIpv4Address(host, lookup, ResolverNumber);
}

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : TcpConnection(FirstAddress(host), port, timeout) {}

TcpConnection::TcpConnection(const Ipv4Address& ip, std::uint16_t port, std::chrono::milliseconds timeout)
    : handle_(-1) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  std::copy(ip.begin(), ip.end(), reinterpret_cast<unsigned char*>(&address.sin_addr));

  // Non-blocking, so that every wait is a poll with the exact time left; a connected
  // socket's poll and recv cost no more than a blocking recv with a timeout set first.
  Descriptor socketFd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (socketFd.get() < 0) ThrowErrno();
  const int fd = socketFd.get();
  // The request is written whole, so nothing waits to be coalesced: without this, a
  // TLS request's second record waits for the server's delayed ACK (about 40 ms).
  // Best effort: a socket that refuses it still carries the call.
  const int noDelay = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  const Deadline deadline = Now() + timeout;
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
  SendAllOn(static_cast<int>(handle_), bytes, deadline);
}

std::size_t TcpConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  return ReceiveOn(static_cast<int>(handle_), buffer, size, deadline);
}

}  // namespace platform
