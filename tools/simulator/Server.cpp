#include "simulator/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/Request.h"

namespace simulator {
namespace {

// The longest request head read; the library's requests are far shorter.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that sends no whole request, or does not close after the reply, for this
// long is dropped.
constexpr std::chrono::seconds kClientTimeout{10};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Signals arrive as bytes on a pipe, so that the poll loop sees them beside the socket.
int g_signalWrite = -1;
void OnSignal(int number) {
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t ignored = ::write(g_signalWrite, &byte, 1);
  errno = saved;
}

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGCHLD};

class SignalPipe {
 public:
  SignalPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw SystemError("pipe");
    read_ = ends[0];
    write_ = ends[1];
    g_signalWrite = write_;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    for (const int number : kWatched) ::sigaction(number, &action, nullptr);
  }
  ~SignalPipe() {
    for (const int number : kWatched) ::signal(number, SIG_DFL);
    g_signalWrite = -1;
    ::close(read_);
    ::close(write_);
  }
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  int fd() const { return read_; }

  // The signals received since the last call.
  std::vector<int> Drain() const {
    std::vector<int> received;
    char bytes[64];
    for (ssize_t n; (n = ::read(read_, bytes, sizeof bytes)) > 0;) received.insert(received.end(), bytes, bytes + n);
    return received;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

int ListenOnLoopback(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SystemError("socket");
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    const std::runtime_error error = SystemError("cannot listen on 127.0.0.1:" + std::to_string(port));
    ::close(fd);
    throw error;
  }
  return fd;
}

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);  // before the reply goes out, so the report precedes what the client prints
}

using Clock = std::chrono::steady_clock;

// Now in UTC, as 2026-12-21T13:05:09.123Z, for the record.
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

// One client connection, from its request to its close.
struct Connection {
  enum class Stage {
    Reading,   // the request head
    Waiting,   // the delay before the response
    Writing,   // the response
    Draining,  // response sent and our side shut: waiting for the client to close
    Holding,   // never answering: waiting for the client to give up
    Done,
  };
  explicit Connection(int fd) : fd(fd), deadline(Clock::now() + kClientTimeout) {}

  Fd fd;
  Stage stage = Stage::Reading;
  Clock::time_point deadline;  // Reading, Draining: drop the client; Waiting: start writing
  std::string received;
  Exchange exchange;
  std::size_t sent = 0;
};

void Reset(Connection& connection) {
  const linger abort{1, 0};  // close with a reset, not a goodbye
  ::setsockopt(connection.fd.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  connection.fd.Close();
  connection.stage = Connection::Stage::Done;
}

// After the last byte of the response (or at once when there is none).
void Finish(Connection& connection) {
  switch (connection.exchange.ending) {
    case Exchange::Ending::Reset: Reset(connection); return;
    case Exchange::Ending::Hold: connection.stage = Connection::Stage::Holding; return;
    case Exchange::Ending::Close:
      ::shutdown(connection.fd.get(), SHUT_WR);
      connection.stage = Connection::Stage::Draining;
      connection.deadline = Clock::now() + kClientTimeout;
      return;
  }
}

void StartWriting(Connection& connection) {
  if (connection.exchange.response.empty() && connection.exchange.ending != Exchange::Ending::Close) {
    Finish(connection);
  } else {
    connection.stage = Connection::Stage::Writing;
  }
}

// Sends what the socket takes now; Finish once all of it is out.
void WriteSome(Connection& connection) {
  const std::string& response = connection.exchange.response;
  while (connection.sent < response.size()) {
    const ssize_t n = ::send(connection.fd.get(), response.data() + connection.sent, response.size() - connection.sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {  // the client went away; nothing to tell it
      connection.fd.Close();
      connection.stage = Connection::Stage::Done;
      return;
    }
    connection.sent += static_cast<std::size_t>(n);
  }
  Finish(connection);
}

// Reads what is there. False when the client has closed, reset or failed.
bool ReadSome(Connection& connection, bool keep) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(connection.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    if (keep) connection.received.append(buffer, static_cast<std::size_t>(n));
    if (keep && (connection.received.size() >= kMaxHead || HeadLength(connection.received) != 0)) return true;
  }
}

class Records {
 public:
  explicit Records(const std::string& path) {
    if (path.empty()) return;
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) throw std::runtime_error("--record: cannot write " + path);
  }
  void Write(const std::string& line) {
    if (!file_.is_open()) return;
    file_ << line;
    file_.flush();  // each line is there as soon as the request is handled
  }

 private:
  std::ofstream file_;
};

pid_t Start(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw SystemError("fork");
  if (child == 0) {
    for (const int number : kWatched) ::signal(number, SIG_DFL);
    ::execvp(argv[0], argv.data());
    std::fprintf(stderr, "mivora-simulator: cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
  return child;
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::string Describe(const Options& options) {
  const Account& account = options.account;
  std::string text = "mivora-simulator: listening on http://127.0.0.1:" + std::to_string(options.port) +
                     std::string(kApiPath) + " (user " + Quoted(account.user);
  if (account.credit) text += ", credit " + std::to_string(*account.credit);
  if (account.unavailable) text += ", unavailable";
  if (options.reply.kind != ReplyOverride::Kind::None) text += ", fixed reply from " + options.reply.source;
  if (options.scenario != nullptr) text += ", scenario " + std::string(options.scenario->name);
  if (!options.sequence.empty()) {
    text += ", sequence ";
    for (std::size_t i = 0; i < options.sequence.size(); ++i) {
      if (i > 0) text += ',';
      text += options.sequence[i]->name;
    }
  }
  if (!options.record.empty()) text += ", record in " + options.record;
  return text + ")\n";
}

}  // namespace

int Serve(const Options& options, Responder& responder) {
  const SignalPipe signals;
  Fd listener(ListenOnLoopback(options.port));
  Records records(options.record);
  Print(Describe(options));

  pid_t child = options.command.empty() ? -1 : Start(options.command);
  int childStatus = 0;
  std::uint64_t served = 0;
  std::list<Connection> connections;
  bool stopping = false;
  while (!stopping) {
    std::vector<pollfd> watched = {{signals.fd(), POLLIN, 0}};
    if (listener.get() >= 0) watched.push_back({listener.get(), POLLIN, 0});
    const std::size_t firstConnection = watched.size();
    Clock::time_point wake = Clock::time_point::max();
    for (Connection& connection : connections) {
      short events = 0;
      switch (connection.stage) {
        case Connection::Stage::Writing: events = POLLOUT; break;
        case Connection::Stage::Waiting: break;
        default: events = POLLIN;
      }
      if (connection.stage != Connection::Stage::Holding) wake = std::min(wake, connection.deadline);
      watched.push_back({connection.fd.get(), events, 0});
    }
    int timeout = -1;
    if (wake != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      throw SystemError("poll");
    }
    if (watched[0].revents != 0) {
      for (const int number : signals.Drain()) {
        if (number == SIGCHLD && child > 0 && ::waitpid(child, &childStatus, WNOHANG) == child) {
          child = -1;
          stopping = true;
        } else if (number == SIGINT || number == SIGTERM) {
          stopping = true;
        }
      }
    }
    const auto now = Clock::now();
    std::size_t index = firstConnection;
    for (Connection& connection : connections) {
      const short revents = watched[index++].revents;
      switch (connection.stage) {
        case Connection::Stage::Reading:
          if (revents != 0 && ReadSome(connection, true)) {
            if (HeadLength(connection.received) == 0 && connection.received.size() < kMaxHead) break;
            connection.exchange = responder.Handle(connection.received, ++served, UtcNow());
            Print(connection.exchange.report);
            records.Write(connection.exchange.record);
            if (options.count && served >= *options.count) listener.Close();  // later clients are refused
            if (connection.exchange.delay.count() > 0) {
              connection.stage = Connection::Stage::Waiting;
              connection.deadline = now + connection.exchange.delay;
            } else {
              StartWriting(connection);
              if (connection.stage == Connection::Stage::Writing) WriteSome(connection);
            }
          } else if (revents != 0 || now >= connection.deadline) {
            connection.fd.Close();  // closed before a whole request, or idle too long
            connection.stage = Connection::Stage::Done;
          }
          break;
        case Connection::Stage::Waiting:
          if (now >= connection.deadline) {
            StartWriting(connection);
            if (connection.stage == Connection::Stage::Writing) WriteSome(connection);
          }
          break;
        case Connection::Stage::Writing:
          if (revents != 0) WriteSome(connection);
          break;
        case Connection::Stage::Draining:
        case Connection::Stage::Holding:
          if ((revents != 0 && !ReadSome(connection, false)) ||
              (connection.stage == Connection::Stage::Draining && now >= connection.deadline)) {
            connection.fd.Close();
            connection.stage = Connection::Stage::Done;
          }
          break;
        case Connection::Stage::Done: break;
      }
    }
    connections.remove_if([](const Connection& connection) { return connection.stage == Connection::Stage::Done; });
    if (listener.get() >= 0 && (watched[1].revents & POLLIN) != 0) {
      const int client = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client >= 0) connections.emplace_back(client);
    }
    // Once the count is reached and the last exchange is over, only a command still running is awaited.
    if (listener.get() < 0 && connections.empty() && options.command.empty()) stopping = true;
  }
  if (child > 0) {  // stopped by a signal while the command runs
    ::kill(child, SIGTERM);
    ::waitpid(child, &childStatus, 0);
  }
  return options.command.empty() ? 0 : ExitStatusOf(childStatus);
}

}  // namespace simulator
