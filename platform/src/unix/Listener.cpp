// The loopback server side on BSD sockets.
#include "platform/Listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Socket.h"
#include "unix/SocketIo.h"

namespace platform {

AcceptedConnection::~AcceptedConnection() {
  // A negative handle means there is no descriptor to close.
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void AcceptedConnection::SendAll(std::string_view bytes, Deadline deadline) {
  SendAllOn(static_cast<int>(handle_), bytes, deadline);
}

std::size_t AcceptedConnection::Receive(char* buffer, std::size_t size, Deadline deadline) {
  return ReceiveOn(static_cast<int>(handle_), buffer, size, deadline);
}

// Ends only the sending half: the peer reads end of stream after the last bytes, and Receive still
// works.
void AcceptedConnection::ShutdownSend() { shutdown(static_cast<int>(handle_), SHUT_WR); }

// Sends nothing itself; the reset goes out when the destructor closes the descriptor.
void AcceptedConnection::ResetOnClose() {
  const linger abort{1, 0};  // a close with a zero linger time sends RST, not FIN
  setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Wakes a Receive waiting in poll. The descriptor stays open until the destructor, so its number
// cannot be reused meanwhile.
void AcceptedConnection::Interrupt() { shutdown(static_cast<int>(handle_), SHUT_RDWR); }

LoopbackListener::LoopbackListener(std::uint16_t port) : handle_(-1) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) ThrowErrno();
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a port just left in TIME_WAIT is free again
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here;
    // close may change errno, which ThrowErrno reads.
    const int error = errno;
    close(fd);
    errno = error;
    ThrowErrno();
  }
  handle_ = fd;
  // With port 0 the system picks a free port at bind, so the real number is read back.
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { close(static_cast<int>(handle_)); }

// Tries accept before looking at the deadline, so a connection already queued is returned even
// when time is up; null means none came in time.
std::unique_ptr<AcceptedConnection> LoopbackListener::Accept(Deadline deadline) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    const int client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client >= 0) return std::make_unique<AcceptedConnection>(client);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(fd, POLLIN, deadline) == 0) return nullptr;
    } else if (errno != EINTR && errno != ECONNABORTED) {
      ThrowErrno();
    }
  }
}

}  // namespace platform
