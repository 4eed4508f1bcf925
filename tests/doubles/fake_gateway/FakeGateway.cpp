// The acceptor, the modes of the gateway port, and the public face of the gateway.
#include "fake_gateway/FakeGateway.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "fake_gateway/GatewayState.h"

namespace fake_gateway {

FakeGateway::State::State(std::uint16_t p) : port(p), ownPort(p == 0) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
  stopRead = Fd(pipeFds[0]);
  stopWrite = Fd(pipeFds[1]);
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
  wakeRead = Fd(pipeFds[0]);
  wakeWrite = Fd(pipeFds[1]);
  // On a port of its own the modes move it from socket to socket (ApplyMode).
  listener = BindTo(port, ownPort);
  StartListening(listener.get(), SOMAXCONN);
  port = PortOf(listener.get());
}

void FakeGateway::State::Wake() {
  const char byte = 1;
  // A failed write on a full pipe does no harm, since the bytes already in it wake the acceptor.
  [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite.get(), &byte, 1);
}

void FakeGateway::State::ChangeMode(Mode mode) {
  std::unique_lock lock(mutex);
  wanted = mode;
  Wake();
  // Waiting releases the mutex, which ApplyMode needs to publish the mode. If the port cannot be
  // opened, AcceptLoop sets both modes to kRefusing, so this returns then too.
  changed.wait(lock, [&] { return actual == wanted; });
}

void FakeGateway::State::ApplyMode(Mode mode) {
  // On a port of its own the next socket is bound before the last one closes: no
  // other socket on the machine can take the port while its mode changes. A fixed
  // port (the built-in endpoint's) is not shared: its tests take turns by a lock.
  Fd next = ownPort ? BindTo(port, true) : Fd();
  listener.Reset();
  held.Reset();
  fillers.clear();
  if (!next.open()) next = BindTo(port, false);
  if (mode == Mode::kRefusing) held = std::move(next);  // bound, not listening: every connect is refused
  if (mode == Mode::kListening) {
    StartListening(next.get(), SOMAXCONN);
    listener = std::move(next);
  }
  if (mode == Mode::kStalled) {
    // A backlog of one, filled and never accepted: the kernel then drops new handshakes.
    StartListening(next.get(), 0);
    listener = std::move(next);
    fillers.push_back(ConnectTo(port, true));
    fillers.push_back(ConnectTo(port, false));
  }
  std::lock_guard lock(mutex);
  actual = wanted = mode;
  changed.notify_all();
}

FakeGateway::State::Wait FakeGateway::State::WaitFor(int fd, short events, Clock::time_point until) {
  for (;;) {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on a zero timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return Wait::kExpired;
    pollfd entries[2] = {{stopRead.get(), POLLIN, 0}, {fd, events, 0}};
    const int ready = ::poll(entries, fd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    // The stop is tested first and so wins over a descriptor that is ready at the same moment.
    // Nobody reads the stop byte, so later waits see it as well.
    if (ready < 0 || (entries[0].revents & POLLIN)) return Wait::kStopped;
    // Ready also covers a hang-up or socket error; the caller's next recv or send then reports it.
    if (ready > 0) return Wait::kReady;
  }
}

void FakeGateway::State::Reap() {
  for (auto it = connections.begin(); it != connections.end();) {
    // Unfinished threads are passed over, because joining one would hold up the acceptor for as
    // long as its script runs.
    if ((*it)->done) {
      (*it)->thread.join();
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

void FakeGateway::State::AcceptLoop() {
  for (;;) {
    // poll ignores entries with descriptor -1, so the gateway and control ports drop out of the
    // wait when unused.
    pollfd entries[4] = {{stopRead.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    bool acceptGateway;
    {
      std::lock_guard lock(mutex);
      // A stalled listener must not be polled: accepting from it would take the filler out and
      // make room for a handshake.
      acceptGateway = actual == Mode::kListening;
    }
    if (acceptGateway) entries[2].fd = listener.get();
    entries[3].fd = control.get();
    // The one-second limit lets Reap collect finished threads even when no connection comes.
    const int ready = ::poll(entries, 4, 1000);
    Reap();
    if (ready < 0 && errno != EINTR) return;
    if (entries[0].revents & POLLIN) return;
    if (entries[1].revents & POLLIN) {
      char drain[64];
      // Drained before wanted is read. ChangeMode stores the mode before it writes its byte, so a
      // later change leaves a new byte for the next round.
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

FakeGateway::FakeGateway(std::uint16_t port, std::optional<std::uint16_t> control)
    : state_(std::make_unique<State>(port)) {
  if (control) {
    // Set before the thread starts, because AcceptLoop reads control without a lock. For port 0
    // the kernel picks one, which PortOf then finds out.
    state_->control = ListenOn(*control, SOMAXCONN);
    state_->controlPort = PortOf(state_->control.get());
  }
  state_->acceptor = std::thread([s = state_.get()] { s->AcceptLoop(); });
}

FakeGateway::~FakeGateway() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(state_->stopWrite.get(), &byte, 1);
  // The acceptor goes first: once it is joined nothing adds to or reaps the list walked below. The
  // stop byte also ends the waits of the connection threads.
  state_->acceptor.join();
  for (auto& connection : state_->connections) connection->thread.join();
}

void FakeGateway::Push(const Script& script) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(script);
}

void FakeGateway::SetDefault(const Script& script) {
  std::lock_guard lock(state_->mutex);
  state_->fallback = script;
}

void FakeGateway::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->queue.clear();
  state_->records.clear();
}

std::vector<std::string> FakeGateway::Requests() {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> requests;
  // Copied under the lock, as running connections may still be appending.
  for (const auto& record : state_->records) requests.push_back(*record);
  return requests;
}

void FakeGateway::Refuse() { state_->ChangeMode(State::Mode::kRefusing); }
void FakeGateway::Stall() { state_->ChangeMode(State::Mode::kStalled); }
void FakeGateway::Listen() { state_->ChangeMode(State::Mode::kListening); }

std::uint16_t FakeGateway::controlPort() const { return state_->controlPort; }

std::uint16_t FakeGateway::port() const { return state_->port; }

std::string FakeGateway::Server() { return state_->Server(); }

bool FakeGateway::WaitForQuit(std::chrono::seconds limit) {
  std::unique_lock lock(state_->mutex);
  // The predicate is tested before waiting, so a QUIT that came earlier returns true at once. Mode
  // changes notify the same condition and are ignored here.
  return state_->changed.wait_for(lock, limit, [&] { return state_->quit; });
}

}  // namespace fake_gateway
