#pragma once
// One request turned into the response bytes and a report for the person watching.
#include <string>
#include <string_view>

#include "simulator/Gateway.h"
#include "simulator/Options.h"

namespace simulator {

struct Exchange {
  std::string response;  // the bytes sent back
  std::string report;    // lines for the console, each ended by "\n"
};

// The API path; any other path gets 404.
inline constexpr std::string_view kApiPath = "/api/Mivora/";

class Responder {
 public:
  Responder(Gateway gateway, ReplyOverride reply);

  // head: the request head as received, blank line included. number counts requests from 1.
  Exchange Handle(std::string_view head, std::uint64_t number);

 private:
  Gateway gateway_;
  ReplyOverride reply_;
};

// A text quoted for the console: control bytes and quotes escaped (\r, \n, \t, \", \\, \xHH).
std::string Quoted(std::string_view text);

std::string HttpResponse(std::string_view statusLine, std::string_view body);

}  // namespace simulator
