#pragma once
// One request turned into what the simulator does: the response bytes, how the
// connection ends, a wait before answering, a report for the person watching and
// a line for the machine-readable record.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/Gateway.h"
#include "simulator/Options.h"
#include "simulator/Scenarios.h"

namespace simulator {

struct Exchange {
  enum class Ending {
    Close,  // send the response, then close
    Reset,  // send the response (if any), then reset the connection
    Hold,   // send nothing and keep the connection open until the client closes it
  };
  std::string response;                // the bytes sent back
  std::string report;                  // lines for the console, each ended by "\n"
  std::string record;                  // one JSON object and "\n"
  std::chrono::milliseconds delay{0};  // waited before the response goes out
  Ending ending = Ending::Close;
};

// The API path; any other path gets 404.
inline constexpr std::string_view kApiPath = "/api/Mivora/";

// The scenarios asked for on the command line.
struct ScenarioPlan {
  const Scenario* scenario = nullptr;                // for every request
  std::vector<const Scenario*> sequence;             // one per request, before anything else
  std::chrono::milliseconds delay{kDefaultDelayMs};  // the wait of the delay scenario
};

// What decides a reply, first match wins: the next item of the sequence, the
// scenario for every request, the fixed reply, the magic destination number, the
// gateway's rules.
class Responder {
 public:
  Responder(Gateway gateway, ReplyOverride reply, ScenarioPlan plan = {});

  // head: the request head as received, blank line included. number counts requests
  // from 1. time, when given, goes into the record.
  Exchange Handle(std::string_view head, std::uint64_t number, std::string_view time = {});

 private:
  Exchange Play(const Scenario& scenario, std::string_view why);

  Gateway gateway_;
  ReplyOverride reply_;
  ScenarioPlan plan_;
  std::size_t sequenceNext_ = 0;
};

// A text quoted for the console: control bytes and quotes escaped (\r, \n, \t, \", \\, \xHH).
std::string Quoted(std::string_view text);

std::string HttpResponse(std::string_view statusLine, std::string_view body);

// The query with the value of every senha key replaced by "***".
std::string MaskedQuery(std::string_view query);

}  // namespace simulator
