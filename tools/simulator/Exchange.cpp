#include "simulator/Exchange.h"

#include <cstdio>

#include "simulator/Query.h"
#include "simulator/Request.h"

namespace simulator {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 32 || byte == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += c;  // UTF-8 and ASCII shown as they are
    }
  }
  return quoted + "\"";
}

std::string HttpResponse(std::string_view statusLine, std::string_view body) {
  std::string response(statusLine);
  response += "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: ";
  response += std::to_string(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

Responder::Responder(Gateway gateway, ReplyOverride reply) : gateway_(std::move(gateway)), reply_(std::move(reply)) {}

Exchange Responder::Handle(std::string_view head, std::uint64_t number) {
  std::string tag = "#";  // appended, not "#" + ...: gcc 12 -O3 flags that with a false -Wrestrict
  tag += std::to_string(number);
  tag += ' ';
  const std::optional<RequestLine> request = ParseRequestLine(head);
  if (!request) {
    return {HttpResponse("HTTP/1.1 400 Bad Request", "Bad Request"),
            tag + "malformed request " + Quoted(head.substr(0, head.find('\n'))) + ": 400 Bad Request\n"};
  }
  const std::string target = request->method + " " + request->path;
  if (request->method != "GET") {
    return {HttpResponse("HTTP/1.1 405 Method Not Allowed", "Method Not Allowed"),
            tag + target + ": 405 Method Not Allowed\n"};
  }
  if (request->path != kApiPath) {
    return {HttpResponse("HTTP/1.1 404 Not Found", "Not Found"), tag + target + ": 404 Not Found\n"};
  }
  const auto query = ParseQuery(request->query);
  const auto value = [&](const char* key) {
    const auto found = query.find(key);
    return Quoted(found == query.end() ? std::string_view() : std::string_view(found->second));
  };
  // The password is never printed: the console shows only whether it matched.
  const auto senha = query.find("senha");
  const bool senhaConfere = senha != query.end() && gateway_.PasswordMatches(senha->second);
  std::string report = tag + "message to " + value("para") + " from " + value("de") + " (usuario " +
                       value("usuario") + ", senha " + (senhaConfere ? "correct" : "wrong") + ")\n" +
                       "   texto: " + value("texto") + "\n";
  switch (reply_.kind) {
    case ReplyOverride::Kind::Body:
      return {HttpResponse("HTTP/1.1 200 OK", reply_.bytes),
              report + "   reply: " + Quoted(reply_.bytes) + " (from " + reply_.source + ")\n"};
    case ReplyOverride::Kind::RawResponse:
      return {reply_.bytes, report + "   reply: the raw response in " + reply_.source + "\n"};
    case ReplyOverride::Kind::None:
      break;
  }
  const Decision decision = gateway_.Answer(query);
  std::string credit;
  if (gateway_.credit()) credit = ", credit left " + std::to_string(*gateway_.credit());
  return {HttpResponse("HTTP/1.1 200 OK", decision.reply),
          report + "   reply: " + decision.reply + " (" + decision.meaning + credit + ")\n"};
}

}  // namespace simulator
