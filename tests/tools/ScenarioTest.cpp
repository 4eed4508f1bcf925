// The simulator's scenarios without a socket: what each one sends and how it ends
// the connection, which one a request gets, and the record line it leaves.
#include <gtest/gtest.h>

#include <set>

#include "simulator/Exchange.h"
#include "simulator/Json.h"
#include "simulator/Options.h"
#include "simulator/Scenarios.h"

using namespace simulator;
using Ending = Exchange::Ending;

namespace {

// A complete request head for one destination number. The default password is the one the default
// account accepts, so a test passes another only to fail the credentials. The values go in as
// given, without escaping.
std::string Send(std::string_view para, std::string_view senha = "demo") {
  return "GET /api/Mivora/?usuario=demo&senha=" + std::string(senha) + "&de=Loja&para=" + std::string(para) +
         "&texto=Oi HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\n\r\n";
}

// Stops before the blank line and names no length, so that a case can add its own framing, such as
// the chunked body cut after "100" of 6 bytes.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\n";

// A 200 reply with a Content-Length body in another charset.
std::string Reply(std::string_view charset, std::string_view body) {
  std::string reply = HttpResponse("HTTP/1.1 200 OK", body);
  reply.replace(reply.find("UTF-8"), 5, charset);
  return reply;
}

}  // namespace

TEST(Scenarios, EachMagicNumberPlaysItsScenario) {
  const struct {
    std::string_view number;
    std::string response;
    Ending ending;
    long delayMs;
  } cases[] = {
      {"1190000000", HttpResponse("HTTP/1.1 200 OK", "100001"), Ending::Close, 0},
      {"1190000001", HttpResponse("HTTP/1.1 200 OK", "-1"), Ending::Close, 0},
      {"1190000002", HttpResponse("HTTP/1.1 200 OK", "-2"), Ending::Close, 0},
      {"1190000003", HttpResponse("HTTP/1.1 200 OK", "-3"), Ending::Close, 0},
      {"1190000004", HttpResponse("HTTP/1.1 200 OK", "-4"), Ending::Close, 0},
      {"1190000005", HttpResponse("HTTP/1.1 200 OK", "-5"), Ending::Close, 0},
      {"1190000006", HttpResponse("HTTP/1.1 200 OK", "-6"), Ending::Close, 0},
      {"1190000007", HttpResponse("HTTP/1.1 200 OK", "-7"), Ending::Close, 0},
      {"1190000008", HttpResponse("HTTP/1.1 200 OK", "-8"), Ending::Close, 0},
      {"1190000009", HttpResponse("HTTP/1.1 200 OK", "-9"), Ending::Close, 0},
      {"1190000010", HttpResponse("HTTP/1.1 200 OK", "100001"), Ending::Close, 250},
      {"1190000011", "", Ending::Hold, 0},
      {"1190000012", "", Ending::Reset, 0},
      {"1190000013", "HTTP/1.1 200 OK\r\nContent-Type: text/pl", Ending::Close, 0},
      // A message id that the gateway has taken, then the close short of the announced length.
      {"1190000014", kOk + "Content-Length: 50\r\nConnection: close\r\n\r\n100001", Ending::Close, 0},
      {"1190000015", HttpResponse("HTTP/1.1 500 Internal Server Error", "Internal Server Error"), Ending::Close, 0},
      {"1190000016",
       "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       Ending::Close, 0},
      {"1190000017", "", Ending::Close, 0},
      {"1190000018", "HTTP/1.1 100 Continue\r\n\r\n" + HttpResponse("HTTP/1.1 200 OK", "200018"), Ending::Close, 0},
      {"1190000019",
       "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n" +
           HttpResponse("HTTP/1.1 200 OK", "200019"),
       Ending::Close, 0},
      {"1190000020", kOk + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\n2000\r\n2\r\n20\r\n0\r\n\r\n",
       Ending::Close, 0},
      {"1190000021", kOk + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n6\r\n200", Ending::Close, 0},
      {"1190000022", HttpResponse("HTTP/1.1 200 OK", "OK 200022 S\xC3\xA3o Jo\xC3\xA3o \xE2\x82\xAC"), Ending::Close,
       0},
      {"1190000023", Reply("ISO-8859-1", "OK 200023 S\xE3o Jo\xE3o"), Ending::Close, 0},
      {"1190000024", Reply("windows-1252", "OK 200024 \x80 \x93S\xE3o\x94"), Ending::Close, 0},
      {"1190000025", Reply("windows-1251", "OK 200025 \xCF\xF0\xE8\xED\xFF\xF2\xEE"), Ending::Close, 0},
      {"1190000026", Reply("Shift_JIS", "OK 200026 \x8E\xF3\x95\x74\x8D\xCF\x82\xDD"), Ending::Close, 0},
  };
  ASSERT_EQ(std::size(cases), Scenarios().size());
  for (const auto& c : cases) {
    // Whatever the account: a wrong password does not hide the scenario.
    Responder responder(Gateway({}), {}, {nullptr, {}, std::chrono::milliseconds(250)});
    const Exchange exchange = responder.Handle(Send(c.number, "wrong"), 1);
    EXPECT_EQ(exchange.response, c.response) << c.number;
    EXPECT_EQ(exchange.ending, c.ending) << c.number;
    EXPECT_EQ(exchange.delay.count(), c.delayMs) << c.number;
    EXPECT_NE(exchange.record.find("\"scenario\":\"" + std::string(ScenarioForNumber(c.number)->name) + "\""),
              std::string::npos)
        << exchange.record;
  }
  // Names and numbers are unique, and an ordinary number keeps the gateway's rules.
  std::set<std::string_view> names, numbers;
  for (const Scenario& scenario : Scenarios()) {
    EXPECT_TRUE(names.insert(scenario.name).second) << scenario.name;
    EXPECT_TRUE(numbers.insert(scenario.number).second) << scenario.number;
  }
  EXPECT_EQ(Responder(Gateway({}), {}).Handle(Send("1199998888", "wrong"), 1).response,
            HttpResponse("HTTP/1.1 200 OK", "-8"));
}

// Sets up competing sources of a reply and checks which wins. For 1190000008 the magic number
// alone would give -8, the fixed reply -9 and the standing scenario -5, so each result shows its
// source.
TEST(Scenarios, SequenceFirstThenScenarioThenFixedReplyThenMagicNumber) {
  Responder responder(Gateway({}), {ReplyOverride::Kind::Body, "-9", "--reply"},
                      {ScenarioNamed("-5"), {ScenarioNamed("reset"), ScenarioNamed("accept")}, {}});
  // The sequence hands out one entry per request: reset, then accept. The third request finds it
  // used up and falls to the standing scenario, not to the fixed reply.
  EXPECT_EQ(responder.Handle(Send("1190000008"), 1).ending, Ending::Reset);
  // The id is still the first one, 100001: the reset before it used none.
  EXPECT_EQ(responder.Handle(Send("1190000008"), 2).response, HttpResponse("HTTP/1.1 200 OK", "100001"));
  EXPECT_EQ(responder.Handle(Send("1190000008"), 3).response, HttpResponse("HTTP/1.1 200 OK", "-5"));

  // With no standing scenario and no fixed reply, a finished sequence leaves the number to decide:
  // 1190000003 gives -3, and an ordinary number goes to the gateway. Its id is 100001 although it
  // is the fourth request, since the three before it accepted nothing.
  Responder sequenceOnly(Gateway({}), {}, {nullptr, {ScenarioNamed("-7"), ScenarioNamed("silent")}, {}});
  EXPECT_EQ(sequenceOnly.Handle(Send("1199998888"), 1).response, HttpResponse("HTTP/1.1 200 OK", "-7"));
  EXPECT_EQ(sequenceOnly.Handle(Send("1199998888"), 2).ending, Ending::Hold);
  EXPECT_EQ(sequenceOnly.Handle(Send("1190000003"), 3).response, HttpResponse("HTTP/1.1 200 OK", "-3"));
  EXPECT_EQ(sequenceOnly.Handle(Send("1199998888"), 4).response, HttpResponse("HTTP/1.1 200 OK", "100001"));

  // A fixed reply also covers magic numbers: 1190000012 would otherwise reset the connection.
  Responder fixed(Gateway({}), {ReplyOverride::Kind::Body, "-9", "--reply"});
  EXPECT_EQ(fixed.Handle(Send("1190000012"), 1).response, HttpResponse("HTTP/1.1 200 OK", "-9"));
}

// Compares whole record lines, so a change in field order, escaping or the closing line feed fails
// here.
TEST(Record, OneJsonLinePerRequestWithThePasswordMasked) {
  Responder responder(Gateway({}), {});
  const Exchange exchange = responder.Handle(
      "GET /api/Mivora/?usuario=demo&senha=s%3Dcr3t&de=Loja&para=1199998888&texto=Ol%C3%A1+%22x%22%0A HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n",
      7, "2026-12-21T13:05:09.123Z");
  // The target keeps the escapes and order of the request, with only the password's value
  // replaced, while the query object holds decoded values sorted by key. The password decodes to
  // "s=cr3t", not the account's, hence false and -8.
  EXPECT_EQ(
      exchange.record,
      "{\"request\":7,\"time\":\"2026-12-21T13:05:09.123Z\",\"method\":\"GET\","
      "\"target\":\"/api/Mivora/?usuario=demo&senha=***&de=Loja&para=1199998888&texto=Ol%C3%A1+%22x%22%0A\","
      "\"version\":\"HTTP/1.1\",\"headers\":[[\"Host\",\"127.0.0.1\"],"
      "[\"User-Agent\",\"Mozilla/3.0 (compatible; Indy Library)\"]],"
      "\"query\":{\"de\":\"Loja\",\"para\":\"1199998888\",\"senha\":\"***\",\"texto\":\"Olá \\\"x\\\"\\n\","
      "\"usuario\":\"demo\"},\"senha_correct\":false,\"scenario\":\"gateway\",\"status\":200,\"reply\":\"-8\"}\n");
  // The report is a second output of the same exchange and must not carry the password either.
  EXPECT_EQ(exchange.report.find("cr3t"), std::string::npos);

  // Nothing is answered in this scenario, so status and reply are JSON null rather than 0 or an
  // empty string. The password is still checked and recorded.
  const std::string silent = Responder(Gateway({}), {}).Handle(Send("1190000011"), 1).record;
  EXPECT_NE(silent.find(",\"senha_correct\":true,\"scenario\":\"silent\",\"status\":null,\"reply\":null}\n"),
            std::string::npos)
      << silent;
  // A first line that cannot be parsed has no method, target or query; the record carries the line
  // itself under "malformed" instead.
  const std::string refused = Responder(Gateway({}), {}).Handle("garbage senha=x\r\n\r\n", 2).record;
  EXPECT_EQ(refused,
            "{\"request\":2,\"malformed\":\"garbage senha=x\",\"headers\":[],\"scenario\":\"refused\","
            "\"status\":400,\"reply\":\"Bad Request\"}\n");
  // Keys are compared after decoding: "sen%68a" is senha and is masked, with its spelling kept,
  // while "senhas" is another key and stays.
  EXPECT_EQ(MaskedQuery("senha=a&usuario=b&sen%68a=c&senhas=d"), "senha=***&usuario=b&sen%68a=***&senhas=d");
}

// Valid UTF-8 passes through unchanged. A byte that belongs to no valid sequence is escaped alone
// by its own value, so the three bytes ED A0 80 become three escapes, and the line stays valid
// JSON.
TEST(Record, JsonStringsStayValidWhateverTheBytes) {
  // DEL (7F) is escaped too, although JSON would allow it raw.
  EXPECT_EQ(JsonString("a\"b\\c\r\n\t\x01\x7f"), "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u007F\"");
  EXPECT_EQ(JsonString("Ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80"), "\"Ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80\"");
  // Not UTF-8: a Latin-1 byte, a cut sequence, an encoded surrogate, an overlong form.
  EXPECT_EQ(JsonString("\xE1 \xC3 \xED\xA0\x80 \xC0\xAF"), "\"\\u00E1 \\u00C3 \\u00ED\\u00A0\\u0080 \\u00C0\\u00AF\"");
}

TEST(Options, ScenariosSequenceDelayAndRecord) {
  // The value after --sequence starts with a dash and must still be taken as a value, not as an
  // option.
  const Options options =
      ParseOptions({"--scenario", "reset", "--sequence", "-5,silent,accept", "--delay", "120", "--record", "r.jsonl"});
  EXPECT_EQ(options.scenario, ScenarioNamed("reset"));
  ASSERT_EQ(options.sequence.size(), 3u);
  EXPECT_EQ(options.sequence[1], ScenarioNamed("silent"));
  EXPECT_EQ(options.delayMs, 120);
  EXPECT_EQ(options.record, "r.jsonl");
  EXPECT_EQ(ParseOptions({}).delayMs, kDefaultDelayMs);
  // Every row needs two elements, since the failure message reads bad[1]. An empty name between
  // commas is an error rather than skipped, and the delay is refused on both sides of its range.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--scenario", "nope"},
                                                               {"--sequence", "-5,,accept"},
                                                               {"--sequence", ""},
                                                               {"--delay", "-1"},
                                                               {"--delay", "600001"},
                                                               {"--record", ""}}) {
    EXPECT_THROW(ParseOptions(bad), UsageError) << bad[0] << " " << bad[1];
  }
  const std::string help = HelpText();
  for (const Scenario& scenario : Scenarios()) {
    // Pins the layout of the help table: number, two spaces, name.
    EXPECT_NE(help.find(std::string(scenario.number) + "  " + std::string(scenario.name)), std::string::npos)
        << scenario.name;
  }
}
