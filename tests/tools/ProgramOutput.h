#pragma once
// Runs a program to its end, as a test driver: its standard output captured, its
// standard error left to the test's. POSIX and Windows.
#include <string>
#include <vector>

struct ProgramOutput {
  int status;          // the exit status; -1 when it could not be started or ended by a signal
  std::string output;  // everything it wrote to standard output, as written
};

// argv[0] is the program's path.
ProgramOutput RunProgram(const std::vector<std::string>& argv);
