/*
 * Starts a program with the caller's environment, waits until it ends and turns the outcome into
 * one exit code.
 */
#include "fake_gateway/RunCommand.h"

#include <spawn.h>
#include <sys/wait.h>

#include <iostream>

extern char** environ;

namespace fake_gateway {

int RunCommand(std::vector<char*> argv, std::string_view program) {
  // posix_spawnp finds the end of the arguments by this null.
  argv.push_back(nullptr);
  pid_t child;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::cerr << program << ": cannot start " << argv[0] << "\n";
    return 127;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGTERM (15) gives 143.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace fake_gateway
