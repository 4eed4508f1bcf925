// Every outcome text the library can hand a host, through the outcome rule of
// mivora.h (mivora_outcome_of): each text has a row of its own, and the class a
// host acts on. The texts are enumerated from the code (every failure reason and
// TLS cause by a switch the compiler checks, every row of the socket error table,
// every reply of up to two units, every check and Mivora.ini problem), so a new
// text without its row in tools/outcome_classes.txt fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gateway/Configuration.h"
#include "gateway/regSMS.h"
#include "harness/native/ScopedWorkDir.h"
#include "http/Failure.h"
#include "mivora.h"
#include "platform/SocketErrorTable.h"
#include "platform/Tls.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace {

constexpr std::u16string_view kExchange = u"regSMS.Mivora: ";

struct Row {
  mivora_outcome outcome;
  int match;
};
#define MIVORA_TEST_ROW(outcome, match, text) {outcome, match},
constexpr Row kRows[] = {MIVORA_OUTCOME_RULES(MIVORA_TEST_ROW)};
#undef MIVORA_TEST_ROW

const char* Name(mivora_outcome outcome) {
  switch (outcome) {
    case MIVORA_ACCEPTED: return "ACCEPTED";
    case MIVORA_NOT_SENT: return "NOT_SENT";
    case MIVORA_MAYBE_SENT: return "MAYBE_SENT";
  }
  return "?";
}

// The class of a text of result 0, which a row of its own must give ("rest" rows
// only where `rest`: the text carries what the peer sent, or a number without a row).
void ExpectClass(const std::u16string& text, mivora_outcome expected, bool rest = false) {
  SCOPED_TRACE(text::EncodeUtf8(text));
  mivora_outcome outcome;
  const int row = mivora_outcome_row(text.c_str(), &outcome);
  ASSERT_GE(row, 0) << "no row of tools/outcome_classes.txt matches";
  EXPECT_EQ(kRows[row].match == MIVORA_MATCH_REST, rest) << "row " << row;
  EXPECT_STREQ(Name(mivora_outcome_of(0, text.c_str())), Name(expected));
}

std::u16string Exchange(const http::Failure& failure) { return text::Join({kExchange, failure.message()}); }

// The class of each failure reason's text; nullopt for a number that names no reason.
// No default: a new reason fails to compile here until it has its class.
std::optional<mivora_outcome> ClassOfReason(int number) {
  using http::Reason;
  switch (static_cast<Reason>(number)) {
    case Reason::kConnectTimeout: return MIVORA_NOT_SENT;
    case Reason::kReadTimeout:
    case Reason::kClosedGracefully:
    case Reason::kMaxLineLength:
    case Reason::kMaxHeaderCount:
    case Reason::kMaxHeaderSize:
    case Reason::kMaxBodySize:
    case Reason::kInvalidChunkSize:
    case Reason::kInvalidChunkData:
    case Reason::kConflictingContentLength: return MIVORA_MAYBE_SENT;
    // Texts with a detail, each below with its own table.
    case Reason::kSocketError:
    case Reason::kStatus:
    case Reason::kTls: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<mivora_outcome> ClassOfTlsCause(int number) {
  using Cause = platform::TlsError::Cause;
  switch (static_cast<Cause>(number)) {
    // Only the first handshake gives these.
    case Cause::kPlainHttp:
    case Cause::kClosed: return MIVORA_NOT_SENT;
    // A renegotiation after the request judges the certificate again; records and
    // their encryption come after the handshake.
    case Cause::kUntrustedIssuer:
    case Cause::kExpired:
    case Cause::kWrongName:
    case Cause::kRejected:
    case Cause::kHandshake:
    case Cause::kBroken:
    case Cause::kSystem:
    case Cause::kTruncated:
    case Cause::kSend: return MIVORA_MAYBE_SENT;
  }
  return std::nullopt;
}

}  // namespace

TEST(OutcomeClass, EveryFailureReasonAndTlsCause) {
  int reasons = 0;
  for (int number = 0; number < 64; ++number) {
    if (const std::optional<mivora_outcome> expected = ClassOfReason(number)) {
      ++reasons;
      ExpectClass(Exchange(http::Failure(static_cast<http::Reason>(number))), *expected);
    }
  }
  EXPECT_GE(reasons, 10);
  int causes = 0;
  for (int number = 0; number < 64; ++number) {
    if (const std::optional<mivora_outcome> expected = ClassOfTlsCause(number)) {
      ++causes;
      ExpectClass(Exchange(http::Failure::Tls(number)), *expected);
    }
  }
  EXPECT_EQ(causes, 11);
  // A status that is not a success, as received: whatever the gateway wrote, it had the request.
  for (const char* line : {"HTTP/1.1 500 Internal Server Error", "HTTP/1.1 101 Switching Protocols",
                           "HTTP/1.1 302 Found", "garbage", "HTTP/1.1 404 N\xC3\xA3o"}) {
    ExpectClass(Exchange(http::Failure::Status(line)), MIVORA_MAYBE_SENT, true);
  }
}

TEST(OutcomeClass, EverySocketErrorByItsNumber) {
  // The resolver and the connect only; everything else can come after the request too.
  const std::set<int> beforeTheRequest = {11001, 11002, 11003, 11004, 10061, 10091, 10092, 10024, 10036, 10037,
                                          10039, 10041, 10043, 10044, 10046, 10047, 10048, 10049, 10056};
#define MIVORA_NUMBER_ROW(number, error, otherError, description) number,
  const int numbers[] = {MIVORA_SOCKET_ERRORS(MIVORA_NUMBER_ROW)};
#undef MIVORA_NUMBER_ROW
  for (const int number : numbers) {
    ExpectClass(Exchange(http::Failure::Socket(number)),
                beforeTheRequest.count(number) != 0 ? MIVORA_NOT_SENT : MIVORA_MAYBE_SENT);
  }
  // A number without a description (an errno the table does not map, a Windows
  // number it does not list): when it came is unknown.
  for (const int number : {5, 10101, 10061 * 10}) {
    ExpectClass(Exchange(http::Failure::Socket(number)), MIVORA_MAYBE_SENT, true);
  }
}

TEST(OutcomeClass, EveryReplyOfTheGateway) {
  // Every reply of up to two ASCII units: the refusal codes, and "Erro inesperado"
  // for any other short reply (the gateway took the request). Longer is an acceptance.
  gateway::regSMS record;
  std::set<std::u16string> texts;
  std::u16string retorno;
  std::vector<std::u16string> replies = {u""};
  for (char16_t a = 0; a < 0x80; ++a) {
    replies.push_back(std::u16string(1, a));
    for (char16_t b = 0; b < 0x80; ++b) replies.push_back(std::u16string{a, b});
  }
  for (const std::u16string& reply : replies) {
    record.TraduzErro(reply, retorno);
    texts.insert(retorno);
  }
  EXPECT_EQ(texts.size(), 8u);  // seven codes and "Erro inesperado"
  for (const std::u16string& text : texts) {
    ExpectClass(text, text == u"Erro inesperado" ? MIVORA_MAYBE_SENT : MIVORA_NOT_SENT);
  }
}

TEST(OutcomeClass, EveryCheckAndMivoraIniProblem) {
  gateway::regSMS record;
  std::u16string retorno;
  EXPECT_FALSE(record.ValidaTelefone(u"123", retorno));
  ExpectClass(retorno, MIVORA_NOT_SENT);
  EXPECT_FALSE(record.ValidaMensagem(std::u16string(161, u'a'), retorno));
  ExpectClass(retorno, MIVORA_NOT_SENT);

  const native_host::ScopedWorkDir workDir;
  const auto problemOf = [&](const std::string& ini) {
    if (!ini.empty()) std::ofstream(workDir.path() / "Mivora.ini", std::ios::binary | std::ios::trunc) << ini;
    gateway::regSMS read;
    std::u16string text;
    EXPECT_FALSE(gateway::LeConfiguracao(read, text)) << ini;
    return text;
  };
  const std::string account = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n";
  ExpectClass(problemOf(""), MIVORA_NOT_SENT);  // no file
  ExpectClass(problemOf("[GERAL]\r\nTIPO=TALVIREN\r\n"), MIVORA_NOT_SENT);
  ExpectClass(problemOf("[GERAL]\r\nTIPO=OUTRO\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n"), MIVORA_NOT_SENT);
  for (const std::u16string_view key : gateway::KnownKeys(u"CONEXAO")) {
    ExpectClass(problemOf(account + "[CONEXAO]\r\n" + text::EncodeUtf8(key) + "=:-1\r\n"), MIVORA_NOT_SENT);
  }
}

TEST(OutcomeClass, TheResultAndTextsOfNoRow) {
  // Result 1 is an acceptance whatever the text; result 0 with a text of no row (none
  // at all, or a Retorno the call could not replace) may have sent.
  EXPECT_STREQ(Name(mivora_outcome_of(1, u"100001")), "ACCEPTED");
  EXPECT_STREQ(Name(mivora_outcome_of(1, u"Erro inesperado")), "ACCEPTED");
  EXPECT_STREQ(Name(mivora_outcome_of(0, nullptr)), "MAYBE_SENT");
  EXPECT_STREQ(Name(mivora_outcome_of(0, u"100001")), "MAYBE_SENT");
  // Exact rows are whole texts; a longer text is not theirs.
  EXPECT_STREQ(Name(mivora_outcome_of(0, u"Arquivo Mivora.ini não existe.!")), "MAYBE_SENT");
  // Failures outside the exchange and resource failures inside it: "Mivora.dll erro: "
  // and the exception's text, any time during the call.
  ExpectClass(u"Mivora.dll erro: falha desconhecida.", MIVORA_MAYBE_SENT, true);
  ExpectClass(u"Mivora.dll erro: std::bad_alloc", MIVORA_MAYBE_SENT, true);
  ExpectClass(u"regSMS.Mivora: std::bad_alloc", MIVORA_MAYBE_SENT, true);
}
