#pragma once
// The command lines of the test gateways' programs (fake_gateway, tls_front):
// "--name value" pairs, then, after "--", the command the program runs while it
// listens. One parser, so that both read their options alike.
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake_gateway {

struct ProgramOptions {
  std::map<std::string, std::string, std::less<>> values;  // by name, "--" included
  std::vector<char*> command;                              // what follows "--"; empty without it

  bool Has(std::string_view name) const { return values.find(name) != values.end(); }
  std::string Text(std::string_view name, std::string fallback = {}) const {
    const auto found = values.find(name);
    return found == values.end() ? fallback : found->second;
  }
  // The option as a whole decimal number; `fallback` when absent, -1 when not a number.
  long Number(std::string_view name, long fallback) const {
    const auto found = values.find(name);
    if (found == values.end()) return fallback;
    const std::string& text = found->second;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return text.empty() || *end != '\0' ? -1 : value;
  }
};

// nullopt when an option is not one of `known` or lacks its value.
inline std::optional<ProgramOptions> ParseOptions(int argc, char** argv,
                                                  std::initializer_list<std::string_view> known) {
  ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--") {
      options.command.assign(argv + i + 1, argv + argc);
      break;
    }
    bool isKnown = false;
    for (const std::string_view k : known) isKnown = isKnown || k == name;
    if (!isKnown || i + 1 >= argc) return std::nullopt;
    options.values[std::string(name)] = argv[++i];
  }
  return options;
}

}  // namespace fake_gateway
