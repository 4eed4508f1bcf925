#include "unix/SocketIo.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "unix/WinsockErrors.h"

namespace platform {
namespace {

// The longest single poll. Linux lets a poll end later than asked by a thousandth of
// its timeout (30 ms of 30 s); polls of at most a second end within a millisecond.
constexpr int kLongestPollMs = 1000;

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a reset peer is an error, not a signal
#else
constexpr int kSendFlags = 0;
#endif

}  // namespace

void ThrowErrno() { throw SocketError(WinsockNumber(errno)); }

int MillisecondsUntil(Deadline deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

// (A socket's SO_RCVTIMEO/SO_SNDTIMEO is coarse: the kernel rounds a long timeout up
// by as much as an eighth, 30 s by up to 2 s.)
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

void SendAllOn(int fd, std::string_view bytes, Deadline deadline) {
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

std::size_t ReceiveOn(int fd, char* buffer, std::size_t size, Deadline deadline) {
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
