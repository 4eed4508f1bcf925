// The simulator's side of the protocol: what it decodes from a query, which reply
// the gateway gives, and the bytes it answers with.
#include <gtest/gtest.h>

#include "simulator/Exchange.h"
#include "simulator/Gateway.h"
#include "simulator/Options.h"
#include "simulator/Query.h"
#include "simulator/Request.h"

using namespace simulator;

namespace {

// The smallest head the parser accepts as complete. The target goes in as given, so callers write
// their own percent escapes.
std::string Get(std::string_view target) { return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

// Passes every check of a default gateway: the demo account, a ten-digit mobile number and a text
// that is not blank.
const std::string kGood = "usuario=demo&senha=demo&de=Mivora&para=1199998888&texto=Oi";

}  // namespace

// A plus sign means a space and only %2B gives a plus. Hex digits may be of either case. An
// incomplete or invalid escape is kept as it came, so "%4" stays "%4".
TEST(Query, DecodesAsAWebForm) {
  const struct {
    std::string_view raw, decoded;
  } cases[] = {
      {"Ola+mundo", "Ola mundo"},
      {"a%2Bb", "a+b"},
      {"%26%3D%23%25", "&=#%"},
      {"%C3%a1", "\xC3\xA1"},
      {"%0D%0A", "\r\n"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz1", "%zz1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeFormValue(c.raw), c.decoded) << c.raw;

  // The query is split before it is decoded, so the %26 in the first value does not end it. A key
  // without "=" has an empty value, and only the first "=" separates: "senha=x=y" gives "x=y".
  const auto query = ParseQuery("usuario=a%26b&&texto=&para&usuario=second&senha=x=y");
  EXPECT_EQ(query.at("usuario"), "a&b");  // the first of a repeated key
  EXPECT_EQ(query.at("texto"), "");
  EXPECT_EQ(query.at("para"), "");
  EXPECT_EQ(query.at("senha"), "x=y");
}

// Rows with two things wrong fix the order of the checks: "usuario=x" on an unavailable gateway
// gives -5, not -8, and a bad account with the number "abc" gives -8, not -2. A number of the
// wrong form gives -2; one of the right length that is no mobile number gives -4.
TEST(Gateway, RepliesInTheGatewaysOrder) {
  const struct {
    const char* name;
    std::string query;
    Account account;
    std::string reply;
  } cases[] = {
      {"accepted", kGood, {}, "100001"},
      {"eleven digits", "usuario=demo&senha=demo&para=11999998888&texto=Oi", {}, "100001"},
      {"wrong password", "usuario=demo&senha=x&para=1199998888&texto=Oi", {}, "-8"},
      {"no account", "para=1199998888&texto=Oi", {}, "-8"},
      {"user case matters", "usuario=Demo&senha=demo&para=1199998888&texto=Oi", {}, "-8"},
      {"letters in number", "usuario=demo&senha=demo&para=11999a8888&texto=Oi", {}, "-2"},
      {"nine digits", "usuario=demo&senha=demo&para=119998888&texto=Oi", {}, "-2"},
      {"landline", "usuario=demo&senha=demo&para=1133334444&texto=Oi", {}, "-4"},
      {"area code 0", "usuario=demo&senha=demo&para=0199998888&texto=Oi", {}, "-4"},
      {"empty text", "usuario=demo&senha=demo&para=1199998888&texto=", {}, "-3"},
      {"blank text", "usuario=demo&senha=demo&para=1199998888&texto=+%09", {}, "-3"},
      {"credentials before number", "usuario=x&para=abc", {}, "-8"},
      {"no credit", kGood, {"demo", "demo", 0, false}, "-7"},
      {"unavailable first", "usuario=x", {"demo", "demo", std::nullopt, true}, "-5"},
      {"own account", "usuario=ana&senha=a+b&para=1199998888&texto=Oi", {"ana", "a b", std::nullopt, false}, "100001"},
  };
  // A new gateway for each row keeps every accepted id at 100001 and any credit untouched by
  // earlier rows.
  for (const auto& c : cases) {
    Gateway gateway(c.account);
    EXPECT_EQ(gateway.Answer(ParseQuery(c.query)).reply, c.reply) << c.name;
  }
}

// Each accepted message takes one credit and the next id. The third send is refused with -7 and
// leaves the credit at 0, with no wrap below it.
TEST(Gateway, CreditRunsOutAndIdsCount) {
  Gateway gateway({"demo", "demo", 2, false});
  EXPECT_EQ(gateway.Answer(ParseQuery(kGood)).reply, "100001");
  EXPECT_EQ(gateway.Answer(ParseQuery(kGood)).reply, "100002");
  EXPECT_EQ(gateway.Answer(ParseQuery(kGood)).reply, "-7");
  EXPECT_EQ(gateway.credit(), 0u);
}

TEST(Responder, AnswersWithTheGatewaysReplyAndReportsTheMessage) {
  Responder responder(Gateway({}), {});
  const Exchange exchange = responder.Handle(
      Get("/api/Mivora/?usuario=demo&senha=demo&de=Mivora&para=1199998888&texto=Ola+mundo%0D%0A%22x%22"), 1);
  // The length is that of the body alone: "100001" is 6 bytes.
  EXPECT_EQ(exchange.response,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: 6\r\n"
            "Connection: close\r\n\r\n100001");
  // The report shows the decoded text, with line breaks and quotes escaped so that a message
  // cannot break up the report's own lines.
  EXPECT_EQ(exchange.report,
            "#1 message to \"1199998888\" from \"Mivora\" (usuario \"demo\", senha correct)\n"
            "   texto: \"Ola mundo\\r\\n\\\"x\\\"\"\n"
            "   reply: 100001 (accepted, message id 100001)\n");
}

TEST(Responder, OverridesAndOtherRequests) {
  const std::string raw = "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n";
  // A raw response goes out byte for byte, with no length or Connection header added. The request
  // has no query, so the gateway itself would have refused it with -8.
  EXPECT_EQ(
      Responder(Gateway({}), {ReplyOverride::Kind::RawResponse, raw, "f"}).Handle(Get("/api/Mivora/"), 1).response,
      raw);
  EXPECT_EQ(
      Responder(Gateway({}), {ReplyOverride::Kind::Body, "-9", "--reply"}).Handle(Get("/api/Mivora/"), 1).response,
      HttpResponse("HTTP/1.1 200 OK", "-9"));
  Responder responder(Gateway({}), {});
  // The path is case-sensitive: even a query the gateway would accept gets 404 under "mivora".
  EXPECT_EQ(responder.Handle(Get("/api/mivora/?" + kGood), 1).response,
            HttpResponse("HTTP/1.1 404 Not Found", "Not Found"));
  // The path is right here, so only the method is at fault: 405 rather than 404.
  EXPECT_EQ(responder.Handle("POST /api/Mivora/ HTTP/1.1\r\n\r\n", 2).response,
            HttpResponse("HTTP/1.1 405 Method Not Allowed", "Method Not Allowed"));
  EXPECT_EQ(responder.Handle("garbage\r\n\r\n", 3).response, HttpResponse("HTTP/1.1 400 Bad Request", "Bad Request"));
  // The length is given because the fifth byte is zero; without it the string would end after four
  // bytes.
  const Exchange tls = responder.Handle(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xFC\x03\x03", 11), 4);
  EXPECT_EQ(tls.response, HttpResponse("HTTP/1.1 400 Bad Request", "Bad Request"));
  EXPECT_EQ(tls.report,
            "#4 TLS greeting, not HTTP (the client uses https://; the simulator speaks plain HTTP): 400 Bad Request\n");
}

TEST(Request, HeadEndsAtTheBlankLine) {
  // 0 means that the blank line has not come yet and more must be read.
  EXPECT_EQ(HeadLength("GET / HTTP/1.1\r\nHost: x\r\n"), 0u);
  // The count includes the blank line but not what follows: 14 characters and two CRLF make 18.
  // With bare line feeds it is 14 + 2 = 16.
  EXPECT_EQ(HeadLength("GET / HTTP/1.1\r\n\r\nrest"), 18u);
  EXPECT_EQ(HeadLength("GET / HTTP/1.1\n\n"), 16u);
  // A TLS greeting is no request: answered at once (400) instead of waited on.
  EXPECT_TRUE(CannotBeRequest("\x16\x03\x01\x02\x00\x01"));
  // Methods are upper case, so a lower-case one is already hopeless.
  EXPECT_TRUE(CannotBeRequest("get / HTTP/1.1"));
  // Nothing yet, or the start of a method, may still grow into a request and must not be refused
  // early.
  EXPECT_FALSE(CannotBeRequest(""));
  EXPECT_FALSE(CannotBeRequest("GE"));
  EXPECT_FALSE(CannotBeRequest("GET /api/Mivora/?x"));
  // The path ends at the first "?"; a later one belongs to the query.
  const auto line = ParseRequestLine("GET /api/Mivora/?a=1?b HTTP/1.1\r\n");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->path, "/api/Mivora/");
  EXPECT_EQ(line->query, "a=1?b");
}

TEST(Options, CommandLine) {
  // Everything after "--" belongs to the command, so this --help is passed on to sendsms instead
  // of being read as the simulator's own option. --once is the same as a count of 1.
  const Options options =
      ParseOptions({"--port", "18300", "--user", "ana", "--credit", "3", "--once", "--", "sendsms", "--help"});
  EXPECT_EQ(options.port, 18300);
  EXPECT_EQ(options.account.user, "ana");
  EXPECT_EQ(options.account.credit, 3u);
  EXPECT_EQ(options.count, 1u);
  EXPECT_EQ(options.command, (std::vector<std::string>{"sendsms", "--help"}));
  // A bare "--" promises a command and names none, and "--user" lacks its value. Rows may have a
  // single element, so the message below prints only bad[0].
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--port", "x"},
                                                               {"--port", "70000"},
                                                               {"--count", "0"},
                                                               {"--"},
                                                               {"--user"},
                                                               {"--bogus"},
                                                               {"--reply-file", "/nonexistent/file"}}) {
    EXPECT_THROW(ParseOptions(bad), UsageError) << bad[0];
  }
}
