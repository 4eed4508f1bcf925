#pragma once
// A Windows command line from its arguments, as the C runtime's parser (and
// CommandLineToArgvW) reads them back: the one quoting of the simulator, which
// starts its command on Windows, and of the tests that start programs under Wine.
#include <string>
#include <vector>

namespace simulator {

// One argument: as it is when it holds no blank, tab, line break or quote and is not
// empty; else in quotes, a quote inside as \", and the backslashes before a quote
// (or before the closing one) doubled. Backslashes elsewhere stay as they are.
inline std::string QuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The arguments, each quoted so, one blank apart.
inline std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += QuotedArgument(argument);
  }
  return line;
}

}  // namespace simulator
