// One gateway connection: read the request head, then run the connection's script.
#include <sys/socket.h>

#include <cerrno>

#include "fake_gateway/GatewayState.h"

namespace fake_gateway {
namespace {

// Both searches are needed: a CRLF blank line reads "\n\r\n" and so has no "\n\n" in it, while a
// head with bare line feeds has no "\r\n\r\n".
bool HeadComplete(const std::string& bytes) {
  return bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos;
}

// "200 OK" with the query of the request line as its body.
std::string EchoReply(const std::string& request) {
  // The backward search starts at the first line feed, so it finds the last " HTTP/" of the
  // request line and not one in a later header. "GET /send?a=1 HTTP/1.1" gives "a=1" with
  // Content-Length 3. With no '?' start is npos, and with the first '?' in a header start lies
  // past end; both give an empty body.
  const std::size_t line = request.find('\n');
  const std::size_t start = request.find('?');
  const std::size_t end = request.rfind(" HTTP/", line);
  const std::string query =
      start < end && end != std::string::npos ? request.substr(start + 1, end - start - 1) : std::string();
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(query.size()) + "\r\n\r\n" + query;
}

std::string CopiesOf(std::string_view pattern) {
  std::string bytes;
  // Whole copies only, so the pattern stays unbroken from one write to the next: 3 bytes give
  // 21846 copies, 65538 bytes. An empty pattern would loop forever, so RunSteps leaves it out
  // before calling.
  bytes.reserve(kRepeatWriteBytes + pattern.size());
  while (bytes.size() < kRepeatWriteBytes) bytes += pattern;
  return bytes;
}

}  // namespace

Script NoScript() { return Script::Http("599 No script", "the fake gateway had no script for this connection\n"); }

void FakeGateway::State::Record(std::string& record, const char* bytes, std::size_t size) {
  std::lock_guard lock(mutex);
  // The inner min keeps the unsigned subtraction from wrapping. With 10 bytes left below the cap,
  // a read of 8192 adds 10 and the rest is dropped. The lock is for Requests and the control
  // channel, which copy records while connections still run.
  record.append(bytes, std::min(size, kMaxRecordedBytes - std::min(kMaxRecordedBytes, record.size())));
}

bool FakeGateway::State::ReadMore(int fd, std::string& record, Clock::time_point until) {
  char buffer[8192];
  for (;;) {
    // Neither reading nor sending blocks in the call itself: the thread waits in WaitFor, which
    // also sees the stop and the deadline.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      Record(record, buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    if (WaitFor(fd, POLLIN, until) != Wait::kReady) return false;
  }
}

bool FakeGateway::State::SendAll(int fd, std::string_view bytes, Clock::time_point until) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // by default end the whole test process. A short send just moves the view on.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (WaitFor(fd, POLLOUT, until) != Wait::kReady) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool FakeGateway::State::Sleep(int milliseconds, Clock::time_point until) {
  const Clock::time_point end = std::min(until, Clock::now() + std::chrono::milliseconds(milliseconds));
  // Expiry is the good outcome here, as there is no descriptor to become ready. The second test
  // tells the end of the pause from the end of the connection's lifetime.
  return WaitFor(-1, 0, end) == Wait::kExpired && Clock::now() < until;
}

bool FakeGateway::State::RunSteps(int fd, const Script& script, std::string& record, Clock::time_point until) {
  for (const Step& step : script.steps()) {
    switch (step.kind) {
      case Step::Kind::kSend:
        if (!SendAll(fd, step.bytes, until)) return false;
        break;
      case Step::Kind::kDrip:
        for (const char byte : step.bytes) {
          if (!SendAll(fd, std::string_view(&byte, 1), until) || !Sleep(step.milliseconds, until)) return false;
        }
        break;
      case Step::Kind::kRepeat: {
        if (step.bytes.empty()) break;
        const std::string copies = CopiesOf(step.bytes);
        // The cap is checked before each write: a one-byte pattern makes copies of 65536 bytes, so
        // 16384 writes reach it.
        for (std::uint64_t sent = 0; sent < kMaxRepeatedBytes; sent += copies.size()) {
          if (!SendAll(fd, copies, until)) return false;
        }
        break;
      }
      case Step::Kind::kPause:
        if (!Sleep(step.milliseconds, until)) return false;
        break;
      case Step::Kind::kHang:
        // Reads on without answering until the client closes, an error, the stop or the deadline.
        while (ReadMore(fd, record, until)) {
        }
        return false;
      case Step::Kind::kClose: return true;
      case Step::Kind::kReset: {
        // Linger on with zero seconds makes the later close send a reset instead of a normal end.
        // The close comes when Serve drops its Fd; returning false keeps Serve from shutting down
        // gracefully first.
        const linger abortive{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        return false;
      }
      case Step::Kind::kEcho:
        if (!SendAll(fd, EchoReply(record), until)) return false;
        break;
    }
  }
  return true;
}

void FakeGateway::State::Serve(Fd connection, Script script, std::shared_ptr<std::string> record) {
  const int fd = connection.get();
  // One deadline covers the head, the script and the final reading together.
  const Clock::time_point until = Clock::now() + kConnectionLifetime;
  if (script.readsRequest()) {
    // Only this thread writes the record, so it may read it without the lock.
    while (!HeadComplete(*record)) {
      if (!ReadMore(fd, *record, until)) return;
    }
  }
  if (RunSteps(fd, script, *record, until)) {
    // A graceful close: no more data from here, and whatever the client still sends is kept.
    ::shutdown(fd, SHUT_WR);
    // Closing with unread input would make TCP send a reset, which can cost the client the end of
    // the reply.
    while (ReadMore(fd, *record, until)) {
    }
  }
}

void FakeGateway::State::StartConnection(Fd fd) {
  Script script;
  auto record = std::make_shared<std::string>();
  {
    std::lock_guard lock(mutex);
    if (queue.empty()) {
      script = fallback;
    } else {
      script = std::move(queue.front());
      queue.pop_front();
    }
    // Taken under the same lock as the script, so records stand in the order of accepted
    // connections. A record is listed before its first byte arrives, so it may still be empty.
    records.push_back(record);
  }
  auto connection = std::make_unique<Connection>();
  Connection* c = connection.get();
  c->thread = std::thread([this, c, f = std::move(fd), s = std::move(script), record]() mutable {
    Serve(std::move(f), std::move(s), std::move(record));
    // Set last, so that Reap joins only threads with nothing left to do. The raw pointer stays
    // valid because the list holds the Connection by unique_ptr until after the join.
    c->done = true;
  });
  connections.push_back(std::move(connection));
}

}  // namespace fake_gateway
