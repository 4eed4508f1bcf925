#include "simulator/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/Request.h"

namespace simulator {
namespace {

// The longest request head read; the library's requests are far shorter.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that sends nothing for this long is dropped, so one stuck client cannot hold the simulator.
constexpr int kClientTimeoutSeconds = 10;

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

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the client went away; nothing to tell it
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Reads up to the end of the head. Empty when the client sent nothing.
std::string ReadHead(int fd) {
  std::string received;
  char buffer[4096];
  while (received.size() < kMaxHead && HeadLength(received) == 0) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // closed, reset or timed out: answer what came
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

// One connection, one request, one response; the connection is closed afterwards.
bool ServeConnection(int listener, Responder& responder, std::uint64_t number) {
  const Fd client(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (client.get() < 0) return false;
  const timeval timeout{kClientTimeoutSeconds, 0};
  ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const std::string head = ReadHead(client.get());
  if (head.empty()) return false;
  const Exchange exchange = responder.Handle(head, number);
  Print(exchange.report);
  SendAll(client.get(), exchange.response);
  ::shutdown(client.get(), SHUT_WR);
  return true;
}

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
  return text + ")\n";
}

}  // namespace

int Serve(const Options& options, Responder& responder) {
  const SignalPipe signals;
  Fd listener(ListenOnLoopback(options.port));
  Print(Describe(options));

  pid_t child = options.command.empty() ? -1 : Start(options.command);
  int childStatus = 0;
  std::uint64_t served = 0;
  bool stopping = false;
  while (!stopping) {
    pollfd watched[2] = {{signals.fd(), POLLIN, 0}, {listener.get(), POLLIN, 0}};
    const nfds_t count = listener.get() >= 0 ? 2 : 1;
    if (::poll(watched, count, -1) < 0) {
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
    if (count == 2 && (watched[1].revents & POLLIN) != 0 && ServeConnection(listener.get(), responder, served + 1)) {
      ++served;
      if (options.count && served >= *options.count) {
        listener.Close();  // later clients are refused; a command still running is awaited
        if (options.command.empty()) stopping = true;
      }
    }
  }
  if (child > 0) {  // stopped by a signal while the command runs
    ::kill(child, SIGTERM);
    ::waitpid(child, &childStatus, 0);
  }
  return options.command.empty() ? 0 : ExitStatusOf(childStatus);
}

}  // namespace simulator
