#pragma once
// What the simulator can do with one request besides the gateway's own rules: each
// reply code and each failure a host meets on the network, chosen by name
// (--scenario, --sequence) or by a magic destination number, as SMS vendors give
// test numbers.
#include <string>
#include <string_view>
#include <vector>

namespace simulator {

struct Scenario {
  enum class Kind {
    Accept,   // 200 with a fresh message id
    Code,     // 200 with `body` (a reply code)
    Delay,    // Accept, after the --delay wait
    Silent,   // reads the request and never answers; the host gives up
    Reset,    // resets the connection instead of answering
    CutHead,  // closes in the middle of the reply's head
    CutBody,  // sends a message id and closes short of the announced Content-Length
    Status,   // `body` is the status line of a failure by status
    Raw,      // `body` is the whole response as sent, then the connection is closed
  };
  std::string_view name;    // for --scenario and --sequence
  std::string_view number;  // the magic destination number
  Kind kind;
  std::string_view body;     // the reply code, the status line, or the raw response
  std::string_view outcome;  // what SendSMS gives the host, for --help and the README
};

// Every scenario, in the order of the table in --help.
const std::vector<Scenario>& Scenarios();

// nullptr when there is none by that name or number.
const Scenario* ScenarioNamed(std::string_view name);
const Scenario* ScenarioForNumber(std::string_view number);

// The table of magic numbers, as --help prints it.
std::string ScenarioTable();

}  // namespace simulator
