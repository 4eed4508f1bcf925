#pragma once
// What the simulator needs from the system besides its sockets (platform/Listener.h):
// its console, a stop asked for from outside, and the command it runs
// (-- COMMAND). One source per system (unix/, win/).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simulator {

// Standard output takes the bytes as written (no CR added before a line feed on
// Windows), and a Windows console shows them as UTF-8.
void PrepareConsole();

// From now on Ctrl+C (and SIGTERM on POSIX) only asks the server to stop: it then
// stops the command too, instead of leaving it behind.
void CatchStopRequests();
bool StopRequested();

// A variable of the environment the command will be started with.
void SetCommandEnvironment(const std::string& name, const std::string& value);

// The command the simulator serves, started with the simulator's own standard input,
// output and error; its sockets are not inherited.
class RunningCommand {
 public:
  // Throws std::runtime_error when the command cannot be started.
  explicit RunningCommand(const std::vector<std::string>& command);
  // Ends it if it still runs.
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // Its exit status once it has ended (128 + the signal's number when a signal ended
  // it); nullopt while it runs. Never waits.
  std::optional<int> Finished();
  // Ends it (SIGTERM; TerminateProcess on Windows) and waits for it; its status is then 128 + 15, or 1.
  int Stop();

 private:
  std::intptr_t process_;  // a process id, or a process HANDLE on Windows
  std::optional<int> status_;
};

}  // namespace simulator
