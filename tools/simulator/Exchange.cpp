/*
 * Turns the head of one request into all that the simulator does about it: the bytes to send, the
 * delay and ending of the connection, a report for people and one line of JSON. Handle refuses
 * what is not a GET of the gateway's path, then takes the answer from the first source that has
 * one. Scenarios go through Play, which writes only the last part of the report and the record.
 * Nothing is sent here; the caller carries out the exchange. The gateway and the place in the
 * sequence keep their state between requests, so the order of calls decides the answers.
 */
#include "simulator/Exchange.h"

#include <cstdio>
#include <map>

#include "simulator/Json.h"
#include "simulator/Query.h"
#include "simulator/Request.h"

namespace simulator {
namespace {

using Ending = Exchange::Ending;

// The head's field lines as [name, value] pairs, in the order received.
std::string JsonHeaders(std::string_view head) {
  std::string json = "[";
  // start sits on the line break before the next field line, so this first search skips the
  // request line.
  std::size_t start = head.find('\n');
  while (start != std::string_view::npos && start + 1 < head.size()) {
    const std::size_t end = head.find('\n', start + 1);
    std::string_view line = head.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    start = end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The blank line ends the head; whatever follows it is not a header.
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    // A line without a colon is kept, as a name with an empty value, so the record still shows
    // what the client sent.
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (json.size() > 1) json += ',';
    // Appended piece by piece: gcc 12 -O3 flags "[" + ... with a false -Wrestrict.
    json += '[';
    json += JsonString(name);
    json += ',';
    json += JsonString(value);
    json += ']';
  }
  return json + "]";
}

// The fields come out sorted by key, as the map holds them, not in the order received.
std::string JsonQuery(const std::map<std::string, std::string>& query) {
  std::string json = "{";
  for (const auto& [key, value] : query) {
    if (json.size() > 1) json += ',';
    json += JsonString(key) + ":" + (key == "senha" ? JsonString("***") : JsonString(value));
  }
  return json + "}";
}

// The record's fields common to every request; the caller adds the outcome and "}".
std::string RecordStart(std::uint64_t number, std::string_view time, std::string_view head) {
  // The object is left open on purpose: RecordEnd has to follow to make it valid JSON.
  std::string record = "{\"request\":" + std::to_string(number);
  if (!time.empty()) record += ",\"time\":" + JsonString(time);
  std::string_view line = head.substr(0, head.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (const std::optional<RequestLine> request = ParseRequestLine(head)) {
    std::string target = request->path;
    // An empty query and no query parse alike, so the raw line is searched for "?": a target sent
    // with a bare "?" at its end is recorded with it.
    if (!request->query.empty() || line.find('?') != std::string_view::npos)
      target += "?" + MaskedQuery(request->query);
    record += ",\"method\":" + JsonString(request->method) + ",\"target\":" + JsonString(target) +
              ",\"version\":" + JsonString(request->version);
  } else {
    record += ",\"malformed\":" + JsonString(MaskedQuery(line));
  }
  return record + ",\"headers\":" + JsonHeaders(head);
}

// Status 0 means that no status is recorded, as for a reset, a cut head or raw bytes, which are
// not parsed; status and reply then become null. The line break ends the record, giving one object
// per line.
std::string RecordEnd(std::string_view scenario, int status, std::string_view reply) {
  return ",\"scenario\":" + JsonString(scenario) + ",\"status\":" + (status == 0 ? "null" : std::to_string(status)) +
         ",\"reply\":" + (status == 0 ? "null" : JsonString(reply)) + "}\n";
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // char may be signed: without the cast, the bytes of UTF-8 letters would be negative, count as
    // below 32 and be escaped.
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

// The length is that of the body in bytes, not characters, and "Connection: close" announces one
// reply per connection.
std::string HttpResponse(std::string_view statusLine, std::string_view body) {
  std::string response(statusLine);
  response += "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: ";
  response += std::to_string(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

// Works on the query as sent and changes nothing but the value: "para=11&senha=abc&de=x" becomes
// "para=11&senha=***&de=x". The three stars do not depend on the length of the password.
std::string MaskedQuery(std::string_view query) {
  std::string masked;
  while (true) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const std::size_t equals = pair.find('=');
    // The name is decoded for the comparison only, so an encoded spelling of it is masked too; the
    // output keeps the spelling that was sent.
    if (equals != std::string_view::npos && DecodeFormValue(pair.substr(0, equals)) == "senha") {
      masked.append(pair.substr(0, equals + 1)) += "***";
    } else {
      masked += pair;
    }
    if (end == std::string_view::npos) return masked;
    masked += '&';
    query.remove_prefix(end + 1);
  }
}

Responder::Responder(Gateway gateway, ReplyOverride reply, ScenarioPlan plan)
    : gateway_(std::move(gateway)), reply_(std::move(reply)), plan_(std::move(plan)) {}

// The sources are tried in a fixed order: the next sequence item, the single scenario, the reply
// override, a magic number, and last the gateway's own rules.
Exchange Responder::Handle(std::string_view head, std::uint64_t number, std::string_view time) {
  std::string tag = "#";  // appended, not "#" + ...: gcc 12 -O3 flags that with a false -Wrestrict
  tag += std::to_string(number);
  tag += ' ';
  const std::string record = RecordStart(number, time, head);
  // Refusals return before the sequence or the gateway is touched, so a stray request uses up no
  // item and no id. The status must be digits, as it is also converted to a number for the record.
  const auto refuse = [&](std::string_view status, std::string_view reason, std::string report) -> Exchange {
    const std::string statusLine = "HTTP/1.1 " + std::string(status) + " " + std::string(reason);
    return {HttpResponse(statusLine, reason),
            std::move(report) + ": " + std::string(status) + " " + std::string(reason) + "\n",
            record + RecordEnd("refused", std::stoi(std::string(status)), reason)};
  };
  const std::optional<RequestLine> request = ParseRequestLine(head);
  if (!request && head.starts_with("\x16\x03")) {  // a TLS handshake record: a client set to https://
    return refuse("400", "Bad Request",
                  tag +
                      "TLS greeting, not HTTP (the client uses https://; the simulator "
                      "speaks plain HTTP)");
  }
  if (!request) {
    return refuse("400", "Bad Request",
                  tag + "malformed request " + Quoted(MaskedQuery(head.substr(0, head.find('\n')))));
  }
  const std::string target = request->method + " " + request->path;
  // The method is checked before the path, so a POST to an unknown path gets 405, not 404.
  if (request->method != "GET") return refuse("405", "Method Not Allowed", tag + target);
  if (request->path != kApiPath) return refuse("404", "Not Found", tag + target);

  const auto query = ParseQuery(request->query);
  // A missing key and an empty value both give an empty string here; for the password the
  // difference is kept by a lookup of its own.
  const auto value = [&](const char* key) {
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
  };
  // The password is never printed nor recorded: only whether it matched.
  const auto senha = query.find("senha");
  // A request without senha counts as wrong, and PasswordMatches is not asked.
  const bool passwordMatches = senha != query.end() && gateway_.PasswordMatches(senha->second);
  const std::string report = tag + "message to " + Quoted(value("para")) + " from " + Quoted(value("de")) +
                             " (usuario " + Quoted(value("usuario")) + ", senha " +
                             (passwordMatches ? "correct" : "wrong") + ")\n" + "   texto: " + Quoted(value("texto")) +
                             "\n";
  const std::string received =
      record + ",\"query\":" + JsonQuery(query) + ",\"senha_correct\":" + (passwordMatches ? "true" : "false");

  // Play returns only the tail of the report and of the record; the parts about the request must
  // go in front, or the record would not be valid JSON.
  const auto played = [&](const Scenario& scenario, const std::string& why) {
    Exchange exchange = Play(scenario, why);
    exchange.report = report + exchange.report;
    exchange.record = received + exchange.record;
    return exchange;
  };
  if (sequenceNext_ < plan_.sequence.size()) {
    // Increased first, so item counts from 1 for the report and item - 1 is the index. With three
    // items, requests 1 to 3 play them, and the fourth goes on to the sources below. The pointers
    // in the sequence must not be null.
    const std::size_t item = ++sequenceNext_;
    return played(*plan_.sequence[item - 1],
                  "--sequence item " + std::to_string(item) + " of " + std::to_string(plan_.sequence.size()));
  }
  if (plan_.scenario != nullptr) return played(*plan_.scenario, "--scenario");
  const ReplyOverride& reply = reply_;
  switch (reply.kind) {
    case ReplyOverride::Kind::Body:
      return {HttpResponse("HTTP/1.1 200 OK", reply.bytes),
              report + "   reply: " + Quoted(reply.bytes) + " (from " + reply.source + ")\n",
              received + RecordEnd("reply", 200, reply.bytes)};
    // These bytes go out untouched, with no head or length added, and the record gets a null
    // status because they are not interpreted.
    case ReplyOverride::Kind::RawResponse:
      return {reply.bytes, report + "   reply: the raw response in " + reply.source + "\n",
              received + RecordEnd("raw-response", 0, {})};
    case ReplyOverride::Kind::None: break;
  }
  // Comes after the plan and the override, so a magic number has no effect while either of those
  // supplies the answer.
  if (const Scenario* magic = ScenarioForNumber(value("para"))) return played(*magic, "magic number");
  const Decision decision = gateway_.Answer(query);
  std::string credit;
  // Read after Answer, so the report shows the credit as this message left it; without a credit
  // set, nothing is added.
  if (gateway_.credit()) credit = ", credit left " + std::to_string(*gateway_.credit());
  return {HttpResponse("HTTP/1.1 200 OK", decision.reply),
          report + "   reply: " + decision.reply + " (" + decision.meaning + credit + ")\n",
          received + RecordEnd("gateway", 200, decision.reply)};
}

// Plays the scenario whatever the account or the text of the request, since the gateway's rules
// are not consulted. Accept, Delay and CutBody take a new id from the gateway; the others leave
// its ids alone.
Exchange Responder::Play(const Scenario& scenario, std::string_view why) {
  using Kind = Scenario::Kind;
  const std::string tag = " (scenario " + std::string(scenario.name) + ", " + std::string(why) + ")\n";
  Exchange exchange;
  switch (scenario.kind) {
    case Kind::Accept:
    case Kind::Delay: {
      const std::string id = gateway_.NextId();
      exchange.response = HttpResponse("HTTP/1.1 200 OK", id);
      if (scenario.kind == Kind::Delay) {
        // Only handed on: the wait itself is up to whoever sends the response.
        exchange.delay = plan_.delay;
        exchange.report = "   reply: " + id + " after " + std::to_string(plan_.delay.count()) + " ms" + tag;
      } else {
        exchange.report = "   reply: " + id + tag;
      }
      exchange.record = RecordEnd(scenario.name, 200, id);
      break;
    }
    case Kind::Code:
      // The gateway's error codes travel as the body of a 200 reply, so the HTTP status alone does
      // not tell whether a message was accepted.
      exchange.response = HttpResponse("HTTP/1.1 200 OK", scenario.body);
      exchange.report = "   reply: " + std::string(scenario.body) + tag;
      exchange.record = RecordEnd(scenario.name, 200, scenario.body);
      break;
    case Kind::Silent:
      exchange.ending = Ending::Hold;
      exchange.report = "   no reply: the connection stays open until the client closes it" + tag;
      exchange.record = RecordEnd(scenario.name, 0, {});
      break;
    case Kind::Reset:
      exchange.ending = Ending::Reset;
      exchange.report = "   no reply: the connection is reset" + tag;
      exchange.record = RecordEnd(scenario.name, 0, {});
      break;
    case Kind::CutHead:
      // Stops inside a field and before the blank line, so the client never has a complete head.
      exchange.response = "HTTP/1.1 200 OK\r\nContent-Type: text/pl";
      exchange.report = "   reply: closed in the middle of the head" + tag;
      exchange.record = RecordEnd(scenario.name, 0, {});
      break;
    case Kind::CutBody: {
      // The message is taken and its id sent, then the connection closes short of the
      // announced length: the gateway has the message, the client only part of a reply.
      const std::string id = gateway_.NextId();
      // The announced length has to stay above the length of the id, or the reply would be
      // complete: a six-digit id leaves 44 of the 50 bytes missing.
      exchange.response =
          "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: 50\r\n"
          "Connection: close\r\n\r\n" +
          id;
      exchange.report = "   reply: " + id + " of an announced 50 bytes, then closed" + tag;
      exchange.record = RecordEnd(scenario.name, 200, id);
      break;
    }
    case Kind::Raw:
      // The scenario's body is here a whole response, head included, so it is not wrapped by
      // HttpResponse.
      exchange.response = scenario.body;
      exchange.report = "   reply: " + Quoted(scenario.body) + tag;
      exchange.record = RecordEnd(scenario.name, 0, {});
      break;
    case Kind::Status: {
      // The positions rely on a status line such as "HTTP/1.1 500 Internal Server Error": 8
      // characters of version, a blank, the status at 9 to 11, a blank, the reason from 13. A line
      // shorter than 13 characters would make substr throw.
      const int status = std::stoi(std::string(scenario.body.substr(9, 3)));
      std::string body(scenario.body.substr(13));  // the reason phrase
      exchange.response = HttpResponse(scenario.body, body);
      // A redirect needs a Location, which HttpResponse does not write, so the response is built
      // again here. The body is emptied to agree with the length of 0, and the record then shows
      // an empty reply.
      if (status == 302) {
        body.clear();
        exchange.response =
            std::string(scenario.body) +
            "\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      }
      exchange.report = "   reply: " + std::string(scenario.body) + tag;
      exchange.record = RecordEnd(scenario.name, status, body);
      break;
    }
  }
  return exchange;
}

}  // namespace simulator
