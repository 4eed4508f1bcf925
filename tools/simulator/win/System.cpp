/*
 * Runs the command as a Windows process, polls or terminates it, and turns console events into a
 * flag that callers read. The process handle stays open for the object's whole life, because
 * Finished and Stop wait on it; the destructor closes it last. SetCommandEnvironment changes the
 * simulator's own environment, which the command receives as a copy when it starts, so it has to
 * be called before that.
 */
#include "simulator/System.h"

#include "simulator/CommandLine.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace simulator {
namespace {

std::atomic<bool> g_stopRequested{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // Windows calls this on a separate thread, hence the atomic flag. FALSE passes other events,
  // such as a logoff, to the next handler.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  g_stopRequested = true;
  return TRUE;
}

HANDLE AsHandle(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

std::string SystemMessage(DWORD code) {
  char* buffer = nullptr;
  // FormatMessageA allocates the buffer itself, so LocalFree has to release it. Without a message
  // for code 5 the text is "error 5".
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? std::string(buffer, length) : "error " + std::to_string(code);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

void PrepareConsole() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

void CatchStopRequests() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool StopRequested() { return g_stopRequested; }

RunningCommand::RunningCommand(const std::vector<std::string>& command) : process_(0) {
  std::string line = CommandLine(command);
  // The command writes where the simulator writes: its standard handles, passed on
  // explicitly (a redirected one is not a console the child would find by itself).
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The child can use these handles only if they are inheritable and CreateProcessA gets TRUE for
  // inheritance.
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    throw std::runtime_error("cannot run " + command[0] + ": " + SystemMessage(GetLastError()));
  }
  CloseHandle(started.hThread);
  process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
}

RunningCommand::~RunningCommand() {
  if (!Finished()) Stop();
  CloseHandle(AsHandle(process_));
}

std::optional<int> RunningCommand::Finished() {
  if (status_) return status_;
  DWORD code = 0;
  // A timeout of 0 polls: while the process runs, the wait does not return WAIT_OBJECT_0.
  if (WaitForSingleObject(AsHandle(process_), 0) == WAIT_OBJECT_0 && GetExitCodeProcess(AsHandle(process_), &code)) {
    status_ = static_cast<int>(code);
  }
  return status_;
}

int RunningCommand::Stop() {
  if (status_) return *status_;
  TerminateProcess(AsHandle(process_), 1);
  // TerminateProcess returns before the process has ended, so wait for its handle.
  WaitForSingleObject(AsHandle(process_), INFINITE);
  status_ = 1;
  return *status_;
}

void SetCommandEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

}  // namespace simulator
