/*
 * Runs a scripted TCP server on the loopback address, with an optional second port for control
 * commands. One acceptor thread polls both listeners, answers control clients itself and gives
 * each gateway connection its own thread, which plays the script picked when the connection was
 * accepted and records what the client sends. Callers share the script queue, the records and the
 * mode with these threads under one mutex. A mode change is asked for through a wake pipe and
 * waited for on a condition variable. A stop pipe ends the poll waits on shutdown, after which the
 * destructor joins the threads.
 */
#include "fake_gateway/FakeGateway.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fake_gateway {
namespace {

using Clock = std::chrono::steady_clock;

// What one connection may make the gateway keep or send, so no script can exhaust the machine.
constexpr std::size_t kMaxRecordedBytes = 16 * 1024 * 1024;
constexpr std::uint64_t kMaxRepeatedBytes = 1ull << 30;
// A repeated pattern goes out in whole copies of about this many bytes per write, so
// that an endless stream comes faster than any client takes it, however small the
// pattern: the client's own limits must be what ends it, never its clock.
constexpr std::size_t kRepeatWriteBytes = 64 * 1024;
// A control client that stalls cannot hold the gateway up for long.
constexpr int kControlTimeoutMs = 5000;
// Checked before the buffer is resized, so a huge announced size allocates nothing.
constexpr std::size_t kMaxControlPayload = 16 * 1024 * 1024;

// Owns one descriptor, with -1 meaning none. Moving leaves -1 behind, so a descriptor is closed by
// its last holder only.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    // Without this test a self-move would close the descriptor being kept.
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

Fd ListenOn(std::uint16_t port, int backlog) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.open()) Fail("socket");
  // Lets the port be bound again while earlier connections are still in TIME_WAIT; ApplyMode
  // closes and reopens the same port.
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = Loopback(port);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Fail("bind 127.0.0.1:" + std::to_string(port));
  }
  if (::listen(fd.get(), backlog) != 0) Fail("listen");
  return fd;
}

// Finds the port the kernel chose when a listener was bound to port 0.
std::uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void SetTimeouts(int fd, int milliseconds) {
  // Splits into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  const timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool HeadComplete(const std::string& bytes) {
  // Both searches are needed, as "\r\n\r\n" contains no "\n\n"; a client that ends its lines with
  // a bare '\n' is answered too.
  return bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos;
}

// "200 OK" with the query of the request line as its body.
std::string EchoReply(const std::string& request) {
  const std::size_t line = request.find('\n');
  const std::size_t start = request.find('?');
  // Searching backwards from the first line end keeps the search in the request line. For "GET
  // /a?x=1 HTTP/1.1", start is 6 and end is 10, so the query is the 3 characters "x=1". Without a
  // '?', start is npos, the comparison below fails and the body is empty.
  const std::size_t end = request.rfind(" HTTP/", line);
  const std::string query =
      start < end && end != std::string::npos ? request.substr(start + 1, end - start - 1) : std::string();
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(query.size()) + "\r\n\r\n" + query;
}

// Appends whole copies until the size is reached: a 3-byte pattern gives 21846 copies, 65538
// bytes. An empty pattern would never get there, so the caller must rule it out.
std::string CopiesOf(std::string_view pattern) {
  std::string bytes;
  bytes.reserve(kRepeatWriteBytes + pattern.size());
  while (bytes.size() < kRepeatWriteBytes) bytes += pattern;
  return bytes;
}

Script NoScript() { return Script::Http("599 No script", "the fake gateway had no script for this connection\n"); }

}  // namespace

// Everything the threads share. The mutex guards queue, fallback, records and the strings in them,
// wanted, actual and quit. Once the acceptor runs, the listeners, fillers and connection list are
// its own and need no lock; the destructor touches the list only after joining it.
struct FakeGateway::State {
  enum class Mode { kListening, kRefusing, kStalled };
  // kReady: the descriptor has an event; kStopped: the gateway is shutting down or poll failed;
  // kExpired: the time ran out.
  enum class Wait { kReady, kStopped, kExpired };

  struct Connection {
    std::thread thread;
    // Set as the thread's last act, so that Reap joins only threads that are about to end and does
    // not hold up the acceptor.
    std::atomic<bool> done{false};
  };

  std::uint16_t port;
  std::uint16_t controlPort = 0;
  Fd stopRead, stopWrite;  // written once at the end: every wait sees it
  Fd wakeRead, wakeWrite;  // tells the acceptor to look at the wanted mode

  std::mutex mutex;
  // Serves both mode changes and QUIT, so waiters check their own predicate and notifiers wake all
  // of them.
  std::condition_variable changed;
  std::deque<Script> queue;
  Script fallback = NoScript();
  // Shared with the connection's thread: after a Clear the thread can go on writing to its string,
  // but those bytes no longer show up in Requests.
  std::vector<std::shared_ptr<std::string>> records;
  // wanted is what was asked for, actual what the acceptor has put in place; they differ only
  // while a change is pending.
  Mode wanted = Mode::kListening;
  Mode actual = Mode::kListening;
  bool quit = false;

  // Owned by the acceptor thread.
  Fd listener;
  Fd control;
  std::vector<Fd> fillers;
  std::list<std::unique_ptr<Connection>> connections;
  std::thread acceptor;

  explicit State(std::uint16_t p) : port(p) {
    // Non-blocking ends let the acceptor drain the wake pipe until it is empty without getting
    // stuck, and keep Wake from blocking on a full pipe.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
    stopRead = Fd(pipeFds[0]);
    stopWrite = Fd(pipeFds[1]);
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
    wakeRead = Fd(pipeFds[0]);
    wakeWrite = Fd(pipeFds[1]);
    // Opened here, before any thread exists, so clients can connect as soon as the constructor
    // returns and a port in use is reported as an exception.
    listener = ListenOn(port, SOMAXCONN);
  }

  void Wake() {
    const char byte = 1;
    // A failed write on a full pipe does no harm, since the bytes already in it will wake the
    // acceptor.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite.get(), &byte, 1);
  }

  // Returns once the acceptor has dealt with the change. It must not be called on the acceptor
  // thread, which would then wait for itself. The wait releases the mutex, which the acceptor
  // needs to read wanted and set actual.
  void ChangeMode(Mode mode) {
    std::unique_lock lock(mutex);
    wanted = mode;
    Wake();
    changed.wait(lock, [&] { return actual == wanted; });
  }

  // On the acceptor thread only.
  void ApplyMode(Mode mode) {
    // The old listener has to go first, since the port cannot be bound twice; closing the fillers
    // drops the connections that kept the stalled backlog full.
    listener.Reset();
    fillers.clear();
    if (mode == Mode::kListening) listener = ListenOn(port, SOMAXCONN);
    if (mode == Mode::kStalled) {
      // A backlog of one, filled and never accepted: the kernel then drops new handshakes.
      listener = ListenOn(port, 0);
      for (int i = 0; i < 2; ++i) {
        // The first filler connects blocking, so it is in the backlog before the second starts.
        // The second must not block, as its handshake may never complete.
        Fd filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (i == 0 ? 0 : SOCK_NONBLOCK), 0));
        const sockaddr_in address = Loopback(port);
        ::connect(filler.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        fillers.push_back(std::move(filler));
      }
    }
    std::lock_guard lock(mutex);
    // Setting both also settles a ChangeMode waiting at that moment, whose predicate only asks
    // that the two are equal.
    actual = wanted = mode;
    changed.notify_all();
  }

  // Waits for events on fd (or only for the stop, or the time, when fd < 0).
  Wait WaitFor(int fd, short events, Clock::time_point until) {
    for (;;) {
      // Rounded up, so that 0.4 ms left polls for 1 ms instead of spinning with a zero timeout.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return Wait::kExpired;
      pollfd entries[2] = {{stopRead.get(), POLLIN, 0}, {fd, events, 0}};
      const int ready = ::poll(entries, fd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
      if (ready < 0 && errno == EINTR) continue;
      // The stop is looked at before fd, so a busy connection cannot hide it.
      if (ready < 0 || (entries[0].revents & POLLIN)) return Wait::kStopped;
      // An error or hang-up on fd counts as ready too; the caller's next recv or send then reports
      // it. With 0 the loop goes round and checks the time again.
      if (ready > 0) return Wait::kReady;
    }
  }

  void Record(std::string& record, const char* bytes, std::size_t size) {
    std::lock_guard lock(mutex);
    // Keeps only what still fits under the limit and drops the rest. The inner min stops the
    // unsigned subtraction from going below zero.
    record.append(bytes, std::min(size, kMaxRecordedBytes - std::min(kMaxRecordedBytes, record.size())));
  }

  // One read into the record; false once the peer closed, on an error, the stop or the time.
  bool ReadMore(int fd, std::string& record, Clock::time_point until) {
    char buffer[8192];
    for (;;) {
      // Tries the read first and polls only when nothing is there. MSG_DONTWAIT matters because
      // the accepted socket is a blocking one, and a blocked recv would not see the stop pipe.
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        Record(record, buffer, static_cast<std::size_t>(got));
        return true;
      }
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
      if (WaitFor(fd, POLLIN, until) != Wait::kReady) return false;
    }
  }

  bool SendAll(int fd, std::string_view bytes, Clock::time_point until) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
      // could end the test process. A send may take only part of the bytes; the rest goes round
      // the loop.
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

  bool Sleep(int milliseconds, Clock::time_point until) {
    const Clock::time_point end = std::min(until, Clock::now() + std::chrono::milliseconds(milliseconds));
    // Running out the time is the good outcome here: a stop gives false, and so does reaching the
    // connection's own deadline.
    return WaitFor(-1, 0, end) == Wait::kExpired && Clock::now() < until;
  }

  // Runs the script's steps; false when the connection is finished with already.
  bool RunSteps(int fd, const Script& script, std::string& record, Clock::time_point until) {
    for (const Step& step : script.steps()) {
      switch (step.kind) {
        case Step::Kind::kSend:
          if (!SendAll(fd, step.bytes, until)) return false;
          break;
        case Step::Kind::kDrip:
          for (const char byte : step.bytes) {
            // The pause follows each byte, the last one included: 3 bytes at 10 ms take about 30
            // ms.
            if (!SendAll(fd, std::string_view(&byte, 1), until) || !Sleep(step.milliseconds, until)) return false;
          }
          break;
        case Step::Kind::kRepeat: {
          if (step.bytes.empty()) break;
          const std::string copies = CopiesOf(step.bytes);
          // The limit is checked before each write, so the total can pass it by less than one
          // write.
          for (std::uint64_t sent = 0; sent < kMaxRepeatedBytes; sent += copies.size()) {
            if (!SendAll(fd, copies, until)) return false;
          }
          break;
        }
        case Step::Kind::kPause:
          if (!Sleep(step.milliseconds, until)) return false;
          break;
        case Step::Kind::kHang:
          // Reading on, rather than just sleeping, is what notices the client closing, and it
          // records whatever still arrives.
          while (ReadMore(fd, record, until)) {
          }
          return false;
        // Steps after a close are not run; true asks Serve for the graceful ending.
        case Step::Kind::kClose: return true;
        case Step::Kind::kReset: {
          // Lingering for zero seconds makes the close send a reset. The close itself happens when
          // Serve returns and its Fd is destroyed, so false must skip the shutdown there.
          const linger abortive{1, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
          return false;
        }
        case Step::Kind::kEcho:
          // Uses the request recorded so far; after noread that is usually empty, and so is the
          // echoed body.
          if (!SendAll(fd, EchoReply(record), until)) return false;
          break;
      }
    }
    return true;
  }

  void Serve(Fd connection, Script script, std::shared_ptr<std::string> record) {
    const int fd = connection.get();
    // One deadline covers reading, all steps and the closing wait together.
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
      while (ReadMore(fd, *record, until)) {
      }
    }
  }

  // Runs on the acceptor thread alone, so scripts are handed out and records listed in the order
  // of accepting. The record is listed before the thread starts, so a client that sends nothing
  // still shows up as an empty request.
  void StartConnection(Fd fd) {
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
      records.push_back(record);
    }
    auto connection = std::make_unique<Connection>();
    // The list may change while the thread runs, but the Connection stays at its heap address
    // until Reap or the destructor has joined the thread.
    Connection* c = connection.get();
    c->thread = std::thread([this, c, f = std::move(fd), s = std::move(script), record]() mutable {
      Serve(std::move(f), std::move(s), std::move(record));
      c->done = true;
    });
    connections.push_back(std::move(connection));
  }

  void Reap() {
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool ReadExactly(int fd, std::string& out, std::size_t size) {
    out.resize(size);
    std::size_t have = 0;
    while (have < size) {
      const ssize_t got = ::recv(fd, out.data() + have, size - have, 0);
      // Covers a client that closed early as well as the receive timeout from SetTimeouts.
      if (got <= 0) return false;
      have += static_cast<std::size_t>(got);
    }
    return true;
  }

  bool ReadCommandLine(int fd, std::string& line) {
    line.clear();
    char c;
    // Reads byte by byte so that nothing after the '\n' is taken: the script that follows PUSH is
    // left for ReadExactly. A command has at most 63 characters before its '\n'.
    while (line.size() < 64) {
      if (::recv(fd, &c, 1, 0) != 1) return false;
      if (c == '\n') return true;
      line += c;
    }
    return false;
  }

  // Handles one command per connection: a line, followed for PUSH and DEFAULT by as many script
  // bytes as it announces. "PUSH 14" goes before "send hi\nclose\n". Without a number the size is
  // 0 and the script has no steps.
  std::string ControlReply(int fd) {
    std::string line;
    if (!ReadCommandLine(fd, line)) return "ERR no command line\n";
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    if (verb == "PUSH" || verb == "DEFAULT") {
      const std::size_t size = space == std::string::npos ? 0 : std::strtoull(line.c_str() + space + 1, nullptr, 10);
      std::string text;
      if (size > kMaxControlPayload || !ReadExactly(fd, text, size)) return "ERR bad script size\n";
      Script script;
      try {
        // Parsed before the lock is taken, so a bad script changes nothing and the mutex is not
        // held during the parsing.
        script = Script::Parse(text);
      } catch (const std::exception& error) {
        return std::string("ERR ") + error.what() + "\n";
      }
      std::lock_guard lock(mutex);
      if (verb == "PUSH") {
        queue.push_back(std::move(script));
      } else {
        fallback = std::move(script);
      }
      return "OK\n";
    }
    if (verb == "CLEAR") {
      std::lock_guard lock(mutex);
      queue.clear();
      records.clear();
      return "OK\n";
    }
    if (verb == "REQUESTS") {
      std::lock_guard lock(mutex);
      std::string reply = "OK " + std::to_string(records.size()) + "\n";
      // Each request follows its length because it may contain line breaks itself: one request
      // "GET" gives "OK 1\n3\nGET".
      for (const auto& record : records) reply += std::to_string(record->size()) + "\n" + *record;
      return reply;
    }
    if (verb == "REFUSE" || verb == "STALL" || verb == "LISTEN") {
      try {
        // Applied directly, as this already is the acceptor thread; ChangeMode would wait for ever
        // here.
        ApplyMode(verb == "REFUSE" ? Mode::kRefusing : verb == "STALL" ? Mode::kStalled : Mode::kListening);
      } catch (const std::exception& error) {
        return std::string("ERR ") + error.what() + "\n";
      }
      return "OK\n";
    }
    if (verb == "QUIT") {
      std::lock_guard lock(mutex);
      // Only wakes WaitForQuit; the gateway goes on serving until it is destroyed.
      quit = true;
      changed.notify_all();
      return "OK\n";
    }
    return "ERR unknown command " + verb + "\n";
  }

  // Runs on the acceptor thread, so no gateway connection is accepted until the command is done;
  // that is why the timeouts are set first.
  void HandleControl(Fd fd) {
    SetTimeouts(fd.get(), kControlTimeoutMs);
    const std::string reply = ControlReply(fd.get());
    SendAll(fd.get(), reply, Clock::now() + std::chrono::milliseconds(kControlTimeoutMs));
  }

  void AcceptLoop() {
    for (;;) {
      pollfd entries[4] = {{stopRead.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
      bool acceptGateway;
      {
        std::lock_guard lock(mutex);
        acceptGateway = actual == Mode::kListening;
      }
      // poll ignores negative descriptors, so in the other modes, or without a control port, the
      // entry stays quiet. In the stalled mode this is what leaves the fillers unaccepted.
      if (acceptGateway) entries[2].fd = listener.get();
      entries[3].fd = control.get();
      // The one-second limit lets Reap collect finished threads even when nothing happens.
      const int ready = ::poll(entries, 4, 1000);
      Reap();
      if (ready < 0 && errno != EINTR) return;
      if (entries[0].revents & POLLIN) return;
      if (entries[1].revents & POLLIN) {
        char drain[64];
        // Emptied before wanted is read: a change made after that writes a new byte and wakes the
        // next poll.
        while (::read(wakeRead.get(), drain, sizeof drain) > 0) {
        }
        Mode mode;
        bool differs;
        {
          std::lock_guard lock(mutex);
          mode = wanted;
          differs = wanted != actual;
        }
        try {
          if (differs) ApplyMode(mode);
        } catch (const std::exception&) {
          std::lock_guard lock(mutex);  // the port went elsewhere: stay closed, let the waiter go
          actual = wanted = Mode::kRefusing;
          changed.notify_all();
        }
      }
      if (entries[2].revents & POLLIN) {
        Fd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.open()) StartConnection(std::move(connection));
      }
      if (entries[3].revents & POLLIN) {
        Fd connection(::accept4(control.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.open()) HandleControl(std::move(connection));
      }
    }
  }
};

FakeGateway::FakeGateway(std::uint16_t port, std::optional<std::uint16_t> control)
    : state_(std::make_unique<State>(port)) {
  if (control) {
    state_->control = ListenOn(*control, SOMAXCONN);
    state_->controlPort = PortOf(state_->control.get());
  }
  // Started last, because the acceptor reads the control listener without a lock.
  state_->acceptor = std::thread([s = state_.get()] { s->AcceptLoop(); });
}

FakeGateway::~FakeGateway() {
  const char byte = 1;
  // The byte is never read, so the pipe stays readable and ends the waits of all threads, not just
  // the first to look.
  [[maybe_unused]] const ssize_t ignored = ::write(state_->stopWrite.get(), &byte, 1);
  // The acceptor goes first: after that no new connection can be added while the list is walked.
  state_->acceptor.join();
  for (auto& connection : state_->connections) connection->thread.join();
}

// Scripts are taken when a connection is accepted, so push before the client connects.
void FakeGateway::Push(const Script& script) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(script);
}

void FakeGateway::SetDefault(const Script& script) {
  std::lock_guard lock(state_->mutex);
  state_->fallback = script;
}

// Connections already being served keep the script they took.
void FakeGateway::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->queue.clear();
  state_->records.clear();
}

std::vector<std::string> FakeGateway::Requests() {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> requests;
  // Copied under the lock, as connection threads may still be appending; a request in progress
  // appears with what has arrived so far.
  for (const auto& record : state_->records) requests.push_back(*record);
  return requests;
}

void FakeGateway::Refuse() { state_->ChangeMode(State::Mode::kRefusing); }
void FakeGateway::Stall() { state_->ChangeMode(State::Mode::kStalled); }
void FakeGateway::Listen() { state_->ChangeMode(State::Mode::kListening); }

std::uint16_t FakeGateway::controlPort() const { return state_->controlPort; }

// True after a QUIT, even one that came before this call; false when the limit passed first.
bool FakeGateway::WaitForQuit(std::chrono::seconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->quit; });
}

}  // namespace fake_gateway
