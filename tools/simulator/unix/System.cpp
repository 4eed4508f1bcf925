/*
 * Starts the command as a child process, polls or ends it, and turns a stop signal into a flag
 * that callers read. The child's wait result can be collected only once, so Finished and Stop both
 * keep it in status_ and look there before they use the process id again.
 */
#include "simulator/System.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace simulator {
namespace {

std::atomic<bool> g_stopRequested{false};

void OnStopSignal(int) { g_stopRequested = true; }

// Follows the shell's convention: exit code 3 stays 3, an end by SIGTERM (15) gives 143.
int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

void PrepareConsole() {}

void CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return g_stopRequested; }

// A caught signal is back to its default in the command (exec resets it).
RunningCommand::RunningCommand(const std::vector<std::string>& command) : process_(-1) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  // The null pointer marks the end of the arguments for posix_spawnp.
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failed = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (failed != 0) throw std::runtime_error("cannot run " + command[0] + ": " + std::strerror(failed));
  process_ = child;
}

RunningCommand::~RunningCommand() {
  if (!Finished()) Stop();
}

std::optional<int> RunningCommand::Finished() {
  if (status_) return status_;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child runs, so status_ stays empty.
  if (::waitpid(static_cast<pid_t>(process_), &status, WNOHANG) == static_cast<pid_t>(process_)) {
    status_ = ExitStatusOf(status);
  }
  return status_;
}

int RunningCommand::Stop() {
  if (status_) return *status_;
  ::kill(static_cast<pid_t>(process_), SIGTERM);
  int status = 0;
  // Waits again when a signal interrupts it; an uncollected child would remain a zombie.
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
  }
  status_ = ExitStatusOf(status);
  return *status_;
}

void SetCommandEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace simulator
