#pragma once
// The simulator's command line.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/Gateway.h"
#include "simulator/Scenarios.h"

namespace simulator {

// The port the demo build of the library is pointed at.
inline constexpr unsigned short kDefaultPort = 18090;
// The wait of the delay scenario unless --delay says otherwise: short beside any
// read timeout a host sets.
inline constexpr long kDefaultDelayMs = 500;

struct ReplyOverride {
  enum class Kind { None, Body, RawResponse };
  Kind kind = Kind::None;
  std::string bytes;   // the body, or the whole response as sent
  std::string source;  // where it came from, for the report
};

struct Options {
  unsigned short port = kDefaultPort;
  Account account;
  ReplyOverride reply;
  const Scenario* scenario = nullptr;     // --scenario: for every request
  std::vector<const Scenario*> sequence;  // --sequence: one per request, then the usual replies
  long delayMs = kDefaultDelayMs;         // --delay
  std::string record;                     // --record: the JSON lines file; empty for none
  std::optional<std::uint64_t> count;     // without a command: stop after this many requests
  std::vector<std::string> command;       // run once listening; serve until it ends
  bool help = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError for an unknown option, a missing or bad value, or an unreadable file.
Options ParseOptions(const std::vector<std::string>& arguments);

std::string HelpText();

}  // namespace simulator
