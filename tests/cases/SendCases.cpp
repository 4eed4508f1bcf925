#include "cases/SendCases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fake_gateway/Script.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ReplyCodeTexts.h"
#include "http/Limits.h"
#include "text/Charsets.h"

using fake_gateway::Script;
using fixtures::Failed;
using fixtures::kIni;
using fixtures::kNumber;
using fixtures::kUnexpected;
using fixtures::Repeat;
using fixtures::TextOfCode;

namespace cases {
namespace {

// For cases that need other credentials than kIni; the first Account argument stays fixed, so only
// these three values vary.
std::string Ini(std::string_view login, std::string_view senha, std::string_view from) {
  return fixtures::Account("TALVIREN", login, senha, from);
}

// The complete request the gateway must receive. It is compared as one string, so an added header,
// another header order or a different capital letter fails the case.
std::string Head(std::string_view query) {
  return "GET /api/Mivora/?" + std::string(query) +
         " HTTP/1.1\r\n"
         "Host: " MIVORA_GATEWAY_HOST
         "\r\n"
         "Accept: text/html, */*\r\n"
         "Accept-Encoding: identity\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}

// Texts are compared as UTF-8 so that a failed check prints them as ordinary strings.
std::string Utf8(std::u16string_view text) { return text::EncodeUtf8(text); }

// Lines just past the line bound, and lines within it that fill the head bound in a few.
constexpr std::size_t kOverLine = http::kMaxLineLength + 616;
// The 384 bytes left over make room for the field name and line end: "X-B: ", the filler and CR LF
// come to kFullLine + 7 bytes, still within the line bound, so that bound cannot end the head-size
// case first.
constexpr std::size_t kFullLine = http::kMaxLineLength - 384;

// One call against one script: its outcome, and exactly one request made.
void Expect(Harness& harness, const Script& script, std::u16string_view message, std::int32_t result,
            std::u16string_view text) {
  // Drops the requests recorded for earlier cases, or the count below would include them.
  harness.Gateway().Clear();
  harness.Gateway().Push(script);
  const Outcome outcome = harness.Send(kNumber, message);
  EXPECT_EQ(outcome.result, result);
  EXPECT_EQ(Utf8(outcome.text), Utf8(text));
  // Holds for failing exchanges too: a reply that is cut off or refused must not make the client
  // send the message again, which could deliver it twice.
  EXPECT_EQ(harness.Gateway().Requests().size(), 1u);
}

// One call while the gateway port is down (refusing, or stalling the handshake): its
// outcome, and no request made.
void ExpectPortDown(Harness& harness, void (fake_gateway::ScriptedGateway::*down)(), std::u16string_view text) {
  harness.Gateway().Clear();
  (harness.Gateway().*down)();
  const Outcome outcome = harness.Send(kNumber, u"oi");
  // The port is opened again before the checks, so the next case finds it listening whatever this
  // one gave.
  harness.Gateway().Listen();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(Utf8(outcome.text), Utf8(text));
  EXPECT_TRUE(harness.Gateway().Requests().empty());
}

}  // namespace

void CheckRequests(Harness& harness) {
  struct Case {
    const char* name;
    std::string ini;
    std::u16string message;
    std::string query;
  };
  const std::string normal = "usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=";
  const Case cases[] = {
      {"normal call", kIni, u"Oi, tudo bem?", normal + "Oi,+tudo+bem%3F"},
      {"accents reduced", kIni, u"Olá mundo", normal + "Ola+mundo"},
      {"reserved characters", kIni, u"a&b#c%", normal + "a%26b%23c%25"},
      {"CR LF inside", kIni, u"linha 1\r\nlinha 2", normal + "linha+1%0D%0Alinha+2"},
      {"literal plus", kIni, u"1+1 = 2, C++", normal + "1%2B1+%3D+2,+C%2B%2B"},
      {"backslash", kIni, u"C:\\pasta", normal + "C:%5Cpasta"},
      {"emoji is one ?", kIni, u"Oi \U0001F600!", normal + "Oi+%3F!"},
      // The host's length says where a text ends: a 0 unit inside it is a character.
      {"0 unit inside the length", kIni, std::u16string(u"a\0b", 3), normal + "a%00b"},
      {"0 units at the ends are blanks", kIni, std::u16string(u"\0oi\0", 4), normal + "oi"},
      {"printable characters servers take as they are", kIni, u"Promo\u00E7\u00E3o \"Natal\" 50% <{|}>^`[]~'!*$@;:/,",
       normal + "Promocao+\"Natal\"+50%25+<{|}>^`[]~'!*$@;:/,"},
      {"typographic", kIni, u"\u201CPromo\u201D \u2013 a\u00E7\u00E3o\u2026 \u0141\u00F3d\u017A",
       normal + "\"Promo\"+-+acao.+Lodz"},
      {"no-break space travels as a space",
       Ini("loja1", "segredo",
           "Loja\xC2\xA0"
           "Centro"),
       u"a\u00A0b", "usuario=loja1&senha=segredo&de=Loja%20Centro&para=1198765432&texto=a+b"},
      {"sender with accents and ?", Ini("loja1", "segredo", "Caf\xC3\xA9 S\xC3\xA3o Jo\xC3\xA3o? \xE2\x82\xAC"), u"oi",
       "usuario=loja1&senha=segredo&de=Cafe%20Sao%20Joao%3F%20%3F&para=1198765432&texto=oi"},
      {"password with a space", Ini("loja1", "duas palavras", "Loja"), u"oi",
       "usuario=loja1&senha=duas%20palavras&de=Loja&para=1198765432&texto=oi"},
      {"password with plus", Ini("loja1", "a+b", "Loja"), u"oi",
       "usuario=loja1&senha=a%2Bb&de=Loja&para=1198765432&texto=oi"},
      {"login with backslash, sender with equals", Ini("dominio\\loja", "s", "A=B"), u"oi",
       "usuario=dominio%5Cloja&senha=s&de=A%3DB&para=1198765432&texto=oi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.WriteIni(c.ini);
    harness.Gateway().Clear();
    harness.Gateway().Push(Script::Http("200 OK", "12345"));
    const Outcome outcome = harness.Send(kNumber, c.message);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(Utf8(outcome.text), "12345");
    const std::vector<std::string> requests = harness.Gateway().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], Head(c.query));
  }
}

void CheckReplies(Harness& harness) {
  harness.WriteIni(kIni);
  struct Case {
    const char* name;
    Script script;
    std::int32_t result;
    std::u16string text;
  };
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const Case cases[] = {
      {"five digits", Script::Http("200 OK", "12345"), 1, u"12345"},
      {"blanks kept", Script::Http("200 OK", " 123 "), 1, u" 123 "},
      {"-10 is three units", Script::Http("200 OK", "-10"), 1, u"-10"},
      {"ok is too short", Script::Http("200 OK", "ok"), 0, kUnexpected},
      {"empty 200", Script::Http("200 OK", ""), 0, kUnexpected},
      {"204", Script::Reply("HTTP/1.1 204 No Content\r\n\r\n"), 0, kUnexpected},
      {"-2 with a line break", Script::Http("200 OK", "-2\r\n"), 0, kUnexpected},
      {"-8 after a blank", Script::Http("200 OK", " -8"), 0, kUnexpected},
      {"0 unknown", Script::Http("200 OK", "0"), 0, kUnexpected},
      {"404 as sent", Script::Http("404 Not Found", "<html>no</html>"), 0, Failed(u"HTTP/1.1 404 Not Found")},
      {"odd status line kept whole", Script::Reply("HTTP/1.0 404  Nada aqui \r\nContent-Length: 0\r\n\r\n"), 0,
       Failed(u"HTTP/1.0 404  Nada aqui ")},
      {"500 chunked body read first",
       Script::Reply("HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nerror\r\n0\r\n\r\n"),
       0, Failed(u"HTTP/1.1 500 Internal Server Error")},
      {"no numeric code", Script::Reply("HTTP/1.1 OK\r\n\r\n"), 0, Failed(u"HTTP/1.1 OK")},
      {"200 with Location", Script::Http("200 OK", "12345", "Location: /outro\r\n"), 0, Failed(u"HTTP/1.1 200 OK")},
      {"201 with Location", Script::Http("201 Created", "12345", "Location: /sms/1\r\n"), 1, u"12345"},
      {"100 then 200", Script::Reply("HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 5\r\n\r\n12345"), 1,
       u"12345"},
      // Every 1xx but 101 is an interim reply, however many come.
      {"102 then 200", Script::Reply("HTTP/1.1 102 Processing\r\n\r\n" + ok + "Content-Length: 5\r\n\r\n12345"), 1,
       u"12345"},
      {"103 then 200",
       Script::Reply("HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n" + ok +
                     "Content-Length: 5\r\n\r\n12345"),
       1, u"12345"},
      {"several interim replies",
       Script::Reply("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
                     "HTTP/1.1 103 Early Hints\r\n\r\n" +
                     ok + "Content-Length: 2\r\n\r\n-8"),
       0, u"Usuário ou senha inválidos."},
      {"101 is a failure", Script::Reply("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n"), 0,
       Failed(u"HTTP/1.1 101 Switching Protocols")},
      {"404 cut short of its length", Script::Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n\r\nno"), 0,
       Failed(u"HTTP/1.1 404 Not Found")},
      {"chunked",
       Script::Reply(ok + "Transfer-Encoding: Chunked\r\n\r\n3\r\n123\r\n2;ext=1\r\n45\r\n0\r\nX: y\r\n\r\n"), 1,
       u"12345"},
      {"Content-Length cuts", Script::Reply(ok + "Content-Length: 5\r\n\r\n1234567"), 1, u"12345"},
      {"close-delimited", Script::Reply(ok + "\r\n12345\r\n"), 1, u"12345\r\n"},
      {"Content-Encoding ignored", Script::Http("200 OK", "12345", "Content-Encoding: gzip\r\n"), 1, u"12345"},
      {"utf-8", Script::Http("200 OK", "Olá \xF0\x9F\x98\x80", "Content-Type: text/plain; charset=utf-8\r\n"), 1,
       u"Olá \U0001F600"},
      {"quoted UTF-8", Script::Http("200 OK", "\xC3\xA9 ok", "Content-Type: text/plain;Charset=\"UTF-8\"\r\n"), 1,
       u"é ok"},
      {"no charset is ISO-8859-1", Script::Http("200 OK", "\xC3\xA9 ok", "Content-Type: text/plain\r\n"), 1,
       u"\u00C3\u00A9 ok"},
      {"windows-1252", Script::Http("200 OK", "\x80 100", "Content-Type: text/plain; charset=windows-1252\r\n"), 1,
       u"\u20AC 100"},
      {"US-ASCII read as windows-1252",
       Script::Http("200 OK", "\x80 100", "Content-Type: text/plain; charset=us-ascii\r\n"), 1, u"\u20AC 100"},
      {"utf8 unregistered", Script::Http("200 OK", "\xC3\xA9 ok", "Content-Type: text/plain; charset=utf8\r\n"), 1,
       u"\u00C3\u00A9 ok"},
      // A byte-order mark at the start is no part of the reply; one anywhere else stays.
      {"BOM dropped",
       Script::Http("200 OK",
                    "\xEF\xBB\xBF"
                    "123",
                    "Content-Type: text/plain; charset=utf-8\r\n"),
       1, u"123"},
      {"BOM before a refusal", Script::Http("200 OK", "\xEF\xBB\xBF-8", "Content-Type: text/plain; charset=utf-8\r\n"),
       0, TextOfCode("-8")},
      {"BOM before a refusal, no charset", Script::Http("200 OK", "\xEF\xBB\xBF-8"), 0, TextOfCode("-8")},
      {"BOM before a message id, windows-1252",
       Script::Http("200 OK",
                    "\xEF\xBB\xBF"
                    "12345",
                    "Content-Type: text/plain; charset=windows-1252\r\n"),
       1, u"12345"},
      {"mark inside stays",
       Script::Http("200 OK",
                    "12\xEF\xBB\xBF"
                    "3",
                    "Content-Type: text/plain; charset=utf-8\r\n"),
       1, u"12\uFEFF3"},
      // Charsets of the system's converter.
      {"koi8-r", Script::Http("200 OK", "\xF0\xD2\xC9\xD7\xC5\xD4", "Content-Type: text/plain; charset=koi8-r\r\n"), 1,
       u"Привет"},
      {"shift_jis",
       Script::Http("200 OK", "\x83\x65\x83\x58\x83\x67 1", "Content-Type: text/plain; charset=Shift_JIS\r\n"), 1,
       u"テスト 1"},
      {"iso-8859-2",
       Script::Http("200 OK",
                    "\xA3\xF3"
                    "d\xBC",
                    "Content-Type: text/plain; charset=iso-8859-2\r\n"),
       1, u"Łódź"},
      {"windows-1251",
       Script::Http("200 OK", "\xCF\xF0\xE8\xE2\xE5\xF2", "Content-Type: text/html; charset=windows-1251\r\n"), 1,
       u"Привет"},
      {"ibm866", Script::Http("200 OK", "\x8F\xE0\xA8\xA2\xA5\xE2", "Content-Type: text/plain; charset=IBM866\r\n"), 1,
       u"Привет"},
      {"gbk", Script::Http("200 OK", "\xD6\xD0\xCE\xC4 1", "Content-Type: text/plain; charset=gbk\r\n"), 1, u"中文 1"},
      {"big5", Script::Http("200 OK", "\xA4\xA4\xA4\xE5 1", "Content-Type: text/plain; charset=big5\r\n"), 1,
       u"中文 1"},
      {"euc-jp", Script::Http("200 OK", "\xA5\xC6\xA5\xB9\xA5\xC8 1", "Content-Type: text/plain; charset=EUC-JP\r\n"),
       1, u"テスト 1"},
      {"koi8-u", Script::Http("200 OK", "\xF5\xCB\xD2\xC1\xA7\xCE\xC1", "Content-Type: text/plain; charset=KOI8-U\r\n"),
       1, u"Україна"},
      {"euc-kr", Script::Http("200 OK", "\xC7\xD1\xB1\xB9 1", "Content-Type: text/plain; charset=euc-kr\r\n"), 1,
       u"한국 1"},
      {"unregistered name is ISO-8859-1",
       Script::Http("200 OK", "\xCF\xF0\xE8", "Content-Type: text/plain; charset=cp1251\r\n"), 1, u"Ïðè"},
      // Framing that is odd but whole.
      {"chunked over two Transfer-Encoding fields",
       Script::Reply(ok + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n0\r\n\r\n"), 1,
       u"12345"},
      {"equal Content-Length fields", Script::Reply(ok + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n1234567"), 1,
       u"12345"},
      {"Content-Length list of equal values", Script::Reply(ok + "Content-Length: 5, 5\r\n\r\n1234567"), 1, u"12345"},
      {"empty line before the status line", Script::Reply("\r\n" + ok + "Content-Length: 5\r\n\r\n12345"), 1, u"12345"},
      {"empty line after 100 Continue",
       Script::Reply("HTTP/1.1 100 Continue\r\n\r\n\r\n" + ok + "Content-Length: 5\r\n\r\n12345"), 1, u"12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expect(harness, c.script, u"oi", c.result, c.text);
  }
  // Every short code, known or not, as fixtures/ReplyCodeTexts.h lists it.
  for (const fixtures::CodeText& code : fixtures::kCodeTexts) {
    SCOPED_TRACE(code.code);
    Expect(harness, Script::Http("200 OK", std::string(code.code)), u"oi", 0, code.text);
  }

  {
    // A PHP script and a file it includes, each saved with a mark, send one apiece:
    // however many there are and whatever the charset says, the refusal stays one.
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
      const char* code;
      std::u16string text;
    } refusals[] = {{"-8", TextOfCode("-8")}, {"-7", TextOfCode("-7")}};
    for (const char* contentType :
         {"Content-Type: text/plain; charset=utf-8\r\n", "Content-Type: text/html; charset=iso-8859-1\r\n", ""}) {
      for (const int marks : {2, 3}) {
        for (const auto& refusal : refusals) {
          SCOPED_TRACE(std::to_string(marks) + " marks, " + refusal.code + ", " + contentType);
          Expect(harness, Script::Http("200 OK", Repeat(mark, marks) + refusal.code, contentType), u"oi", 0,
                 refusal.text);
        }
      }
      SCOPED_TRACE(std::string("marks, then a mark inside, ") + contentType);
      const std::u16string inside = std::string_view(contentType).find("utf-8") != std::string_view::npos
                                        ? u"12\uFEFF345"
                                        : u"12\u00EF\u00BB\u00BF345";
      Expect(harness, Script::Http("200 OK", mark + mark + "12" + mark + "345", contentType), u"oi", 1, inside);
      SCOPED_TRACE(std::string("only marks, ") + contentType);
      Expect(harness, Script::Http("200 OK", Repeat(mark, 3), contentType), u"oi", 0, kUnexpected);
    }
  }

  SCOPED_TRACE("302 is not followed");
  harness.Gateway().Clear();
  harness.Gateway().Push(Script::Http("302 Found", "", "Location: http://" MIVORA_GATEWAY_HOST "/outra\r\n"));
  harness.Gateway().Push(Script::Http("200 OK", "12345"));  // would answer a second request
  const Outcome outcome = harness.Send(kNumber, u"oi");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(Utf8(outcome.text), Utf8(Failed(u"HTTP/1.1 302 Found")));
  EXPECT_EQ(harness.Gateway().Requests().size(), 1u);
}

void CheckBrokenExchanges(Harness& harness) {
  harness.WriteIni(kIni);
  struct Case {
    const char* name;
    Script script;
    std::u16string message;
  };
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const Case cases[] = {
      {"closed before any reply", Script().Close(), fixtures::kClosedGracefully},
      {"closed inside the status line", Script::Reply("HTTP/1.1 200"), fixtures::kClosedGracefully},
      {"closed inside the headers", Script::Reply(ok + "Content-Length: 5\r\n"), fixtures::kClosedGracefully},
      {"closed inside a chunk", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\n12"),
       fixtures::kClosedGracefully},
      {"closed before the last chunk", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n"),
       fixtures::kClosedGracefully},
      // What came of a Content-Length body is part of a message id or a code.
      {"closed short of Content-Length", Script::Reply(ok + "Content-Length: 50\r\n\r\nID1481"),
       fixtures::kClosedGracefully},
      {"closed short of Content-Length, a code so far", Script::Reply(ok + "Content-Length: 5\r\n\r\n-2"),
       fixtures::kClosedGracefully},
      {"closed after interim replies", Script::Reply("HTTP/1.1 103 Early Hints\r\n\r\n"), fixtures::kClosedGracefully},
      {"over-long status line", Script::Reply("HTTP/1.1 200 " + std::string(kOverLine, 'a') + "\r\n\r\n"),
       fixtures::kMaxLineLength},
      {"over-long header line", Script::Reply(ok + "X-Long: " + std::string(kOverLine, 'b') + "\r\n\r\n"),
       fixtures::kMaxLineLength},
      {"over-long chunk-size line",
       Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n1" + std::string(kOverLine, ' ') + "\r\n"),
       fixtures::kMaxLineLength},
      {"too many header lines", Script::Reply(ok + Repeat("X-A: b\r\n", http::kMaxHeaderLines + 20) + "\r\n"),
       fixtures::kMaxHeaderCount},
      {"header block too large",
       Script::Reply(
           ok + Repeat("X-B: " + std::string(kFullLine, 'c') + "\r\n", http::kMaxHeaderBytes / kFullLine + 1) + "\r\n"),
       fixtures::kMaxHeaderSize},
      {"endless header lines", Script().Send(ok).Repeat("X-C: d\r\n"), fixtures::kMaxHeaderCount},
      {"endless interim replies", Script().Repeat("HTTP/1.1 100 Continue\r\n\r\n"), fixtures::kMaxHeaderCount},
      {"endless early hints", Script().Repeat("HTTP/1.1 103 Early Hints\r\n\r\n"), fixtures::kMaxHeaderCount},
      {"endless body", Script().Send(ok + "\r\n").Repeat("0123456789"), fixtures::kMaxBodySize},
      {"endless chunked body", Script().Send(ok + "Transfer-Encoding: chunked\r\n\r\n").Repeat("A\r\n0123456789\r\n"),
       fixtures::kMaxBodySize},
      {"announced body too large",
       Script()
           .Send(ok + "Content-Length: " + std::to_string(http::kMaxBodyBytes * 5) + "\r\n\r\n")
           .Repeat("0123456789"),
       fixtures::kMaxBodySize},
      {"bad chunk size", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"), fixtures::kInvalidChunkSize},
      {"chunk data longer than its size",
       Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n3\r\n123456\r\n0\r\n\r\n"), fixtures::kInvalidChunkData},
      {"two Content-Length fields that differ",
       Script::Reply(ok + "Content-Length: 3\r\nContent-Length: 5\r\n\r\n12345"), u"Conflicting Content-Length."},
      {"Content-Length list that differs", Script::Reply(ok + "Content-Length: 5, 3\r\n\r\n12345"),
       u"Conflicting Content-Length."},
      {"only empty lines, then the close", Script::Reply("\r\n\r\n\r\n"), fixtures::kClosedGracefully},
      {"endless empty lines", Script().Repeat("\r\n"), fixtures::kMaxHeaderCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expect(harness, c.script, u"oi", 0, Failed(c.message));
  }

  SCOPED_TRACE("refused");
  ExpectPortDown(harness, &fake_gateway::ScriptedGateway::Refuse, Failed(fixtures::kRefused));
}

void CheckReset(Harness& harness) {
  harness.WriteIni(kIni);
  Expect(harness, Script().Reset(), u"oi", 0, Failed(fixtures::kResetByPeer));
}

// These cases can end only by the timeout they wait for, so a short one through
// [CONEXAO] gives the same outcome as the build's and keeps the suite from waiting.
void CheckTimeouts(Harness& harness) {
  harness.WriteIni(kIni + "[CONEXAO]\r\nTIMEOUT_RESPOSTA=300\r\n");
  {
    SCOPED_TRACE("never answers");
    Expect(harness, Script().Hang(), u"oi", 0, Failed(fixtures::kReadTimedOut));
  }
  {
    // A byte every 100 ms, never far off, but the reply would take longer than the
    // gateway lets a connection live: only the read timeout can end it, whatever the
    // timeout and however fast the machine.
    SCOPED_TRACE("drips the reply");
    const std::string body = Repeat("1234567890", 70);
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    static_assert(std::chrono::milliseconds(100) * 700 > fake_gateway::kConnectionLifetime);
    Expect(harness, Script().Drip(100, reply), u"oi", 0, Failed(fixtures::kReadTimedOut));
  }
  {
    // A gateway that takes the connection, never reads the request and never answers.
    SCOPED_TRACE("accepts and never reads");
    harness.Gateway().Clear();
    harness.Gateway().Push(Script().NoRead().Pause(60000));
    const Outcome outcome = harness.Send(kNumber, u"oi");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(Utf8(outcome.text), Utf8(Failed(fixtures::kReadTimedOut)));
  }
  {
    // The head and part of a Content-Length body, then nothing, the connection open:
    // the rest may still come, until the read timeout.
    SCOPED_TRACE("body short of its Content-Length, connection open");
    Expect(harness, Script().Send("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nID1481").Hang(), u"oi", 0,
           Failed(fixtures::kReadTimedOut));
  }
  {
    SCOPED_TRACE("interim reply, then nothing");
    Expect(harness, Script().Send("HTTP/1.1 102 Processing\r\n\r\n").Hang(), u"oi", 0, Failed(fixtures::kReadTimedOut));
  }
  {
    SCOPED_TRACE("connect hangs");
    harness.WriteIni(kIni + "[CONEXAO]\r\nTIMEOUT_CONEXAO=300\r\n");
    ExpectPortDown(harness, &fake_gateway::ScriptedGateway::Stall, Failed(fixtures::kConnectTimedOut));
  }
}

}  // namespace cases
