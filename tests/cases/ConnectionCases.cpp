/*
 * Runs the library against a scripted gateway with different [CONEXAO] sections in the ini file
 * and checks what the caller and the gateway each see. Every case writes its ini, clears the
 * gateway, sends one message and compares the result. Bad values must give result 0, an error text
 * naming the key, and no request at all. Good ones must give result 1 and exactly one request,
 * matched byte for byte.
 */
#include "cases/ConnectionCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_gateway/Script.h"
#include "fixtures/Fixtures.h"
#include "text/Charsets.h"

using fake_gateway::Script;
using fixtures::kNumber;

namespace cases {
namespace {

const std::string kPort = std::to_string(MIVORA_GATEWAY_PORT);
const std::string& kAccount = fixtures::kIni;

// The whole request as the gateway must receive it. Host is the varying part and carries no port,
// even when SERVIDOR names one.
std::string Head(std::string_view host) {
  return "GET /api/Mivora/?usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=Oi HTTP/1.1\r\n"
         "Host: " +
         std::string(host) +
         "\r\n"
         "Accept: text/html, */*\r\n"
         "Accept-Encoding: identity\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}

// The error text differs between keys by the key name alone, so a case also proves which key was
// blamed.
std::string Invalid(std::string_view key) {
  return "Erro no Mivora.ini. Valor inválido em [CONEXAO] " + std::string(key) + ".";
}

}  // namespace

void CheckInvalidConnectionValues(Harness& harness) {
  struct Case {
    std::string key;
    std::string value;  // the whole line after "="
  };
  // Several values sit just past a limit: 65536 is one above the highest port, and 600001 is one
  // above the 600000 that the valid cases accept. The 20-digit numbers would overflow a 64-bit
  // integer, so they catch a parser that wraps around.
  const Case cases[] = {
      {"SERVIDOR", ""},
      {"SERVIDOR", "127.0.0.1:0"},
      {"SERVIDOR", "127.0.0.1:65536"},
      {"SERVIDOR", "127.0.0.1:99999999999999999999"},
      {"SERVIDOR", "127.0.0.1:"},
      {"SERVIDOR", "127.0.0.1:-80"},
      {"SERVIDOR", ":" + kPort},
      {"SERVIDOR", "127.0.0.1:" + kPort + "/api/Mivora/"},
      {"SERVIDOR", "127.0.0.1:" + kPort + "/"},
      {"SERVIDOR", "127.0.0.1?x=1"},
      {"SERVIDOR", "127.0.0.1#x"},
      {"SERVIDOR", "http://"},
      {"SERVIDOR", "ftp://127.0.0.1"},
      {"SERVIDOR", "127.0.0.1 " + kPort},
      {"SERVIDOR", "user@127.0.0.1"},
      {"TIMEOUT_CONEXAO", ""},
      {"TIMEOUT_CONEXAO", "0"},
      {"TIMEOUT_CONEXAO", "-1000"},
      {"TIMEOUT_CONEXAO", "600001"},
      {"TIMEOUT_CONEXAO", "99999999999999999999"},
      {"TIMEOUT_CONEXAO", "dez"},
      {"TIMEOUT_CONEXAO", "1.5"},
      {"TIMEOUT_CONEXAO", "+500"},
      {"TIMEOUT_CONEXAO", "500ms"},
      {"TIMEOUT_RESPOSTA", ""},
      {"TIMEOUT_RESPOSTA", "0"},
      {"TIMEOUT_RESPOSTA", "-1"},
      {"TIMEOUT_RESPOSTA", "600001"},
      {"TIMEOUT_RESPOSTA", "trinta"},
      {"TIMEOUT_RESPOSTA", "3 000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.value);
    harness.WriteIni(kAccount + "[CONEXAO]\r\n" + c.key + "=" + c.value + "\r\n");
    harness.Gateway().Clear();
    // A good reply is waiting, so a value wrongly accepted would show up as a successful send and
    // not as some other failure.
    harness.Gateway().Push(Script::Http("200 OK", "12345"));
    const Outcome outcome = harness.Send(kNumber, u"Oi");
    EXPECT_EQ(outcome.result, 0);
    // The outcome is UTF-16, so it is encoded to match the UTF-8 literals, accents included.
    EXPECT_EQ(text::EncodeUtf8(outcome.text), Invalid(c.key));
    EXPECT_TRUE(harness.Gateway().Requests().empty());
  }

  // The account is judged first, as it always was; then the keys in their order.
  const struct {
    // Each ini here holds more than one mistake, and the expected text shows which is reported.
    // The first lacks FROM and also has an empty SERVIDOR, yet the account error wins. The last
    // two list the keys in reverse, so the order of checking cannot come from the order in the
    // file.
    const char* name;
    std::string ini;
    std::string text;
  } ordered[] = {
      {"a missing account key first",
       "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\n[CONEXAO]\r\nSERVIDOR=\r\n",
       "Erro no Mivora.ini. Parâmetros inválidos."},
      {"a wrong type first",
       "[GERAL]\r\nTIPO=OUTRO\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n[CONEXAO]\r\nSERVIDOR=\r\n",
       "Tipo de arquivo INI inválido."},
      {"SERVIDOR before the timeouts",
       kAccount + "[CONEXAO]\r\nTIMEOUT_RESPOSTA=0\r\nTIMEOUT_CONEXAO=0\r\nSERVIDOR=a/b\r\n", Invalid("SERVIDOR")},
      {"TIMEOUT_CONEXAO before TIMEOUT_RESPOSTA", kAccount + "[CONEXAO]\r\nTIMEOUT_RESPOSTA=0\r\nTIMEOUT_CONEXAO=0\r\n",
       Invalid("TIMEOUT_CONEXAO")},
  };
  for (const auto& c : ordered) {
    SCOPED_TRACE(c.name);
    harness.WriteIni(c.ini);
    harness.Gateway().Clear();
    const Outcome outcome = harness.Send(kNumber, u"Oi");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(text::EncodeUtf8(outcome.text), c.text);
    // Even with no reply queued, the gateway must not have been contacted.
    EXPECT_TRUE(harness.Gateway().Requests().empty());
  }
}

void CheckValidConnectionValues(Harness& harness) {
  // The accepted spellings: section and key names in lower case, spaces around the equals sign,
  // quotes, a scheme in capitals and leading zeros. For example, 0600000 is read as 600000, which
  // is exactly the upper limit.
  const struct {
    const char* name;
    std::string conexao;  // the section, or nothing
    std::string host;     // as the Host header carries it
  } cases[] = {
      {"no section: the built-in gateway", "", MIVORA_GATEWAY_HOST},
      {"an empty section", "[CONEXAO]\r\n", MIVORA_GATEWAY_HOST},
      {"a key without \"=\" is missing", "[CONEXAO]\r\nSERVIDOR\r\nTIMEOUT_CONEXAO\r\n", MIVORA_GATEWAY_HOST},
      {"a name and a port", "[CONEXAO]\r\nSERVIDOR=localhost:" + kPort + "\r\n", "localhost"},
      {"the host as written", "[conexao]\r\nservidor = LocalHost:" + kPort + "\r\n", "LocalHost"},
      {"http:// in any case, quoted", "[CONEXAO]\r\nSERVIDOR=\"HTTP://127.0.0.1:" + kPort + "\"\r\n", "127.0.0.1"},
      {"leading zeros in the port", "[CONEXAO]\r\nSERVIDOR=localhost:000" + kPort + "\r\n", "localhost"},
      {"every key at once",
       "[CONEXAO]\r\nSERVIDOR=http://localhost:" + kPort +
           "\r\nTIMEOUT_CONEXAO=600000\r\nTIMEOUT_RESPOSTA=60000\r\n"
           "TIMEOUT_RESPOSTA=0\r\n",  // only the first of two keys counts
       "localhost"},
      {"timeouts alone", "[CONEXAO]\r\nTIMEOUT_CONEXAO=2500\r\nTIMEOUT_RESPOSTA=0600000\r\n", MIVORA_GATEWAY_HOST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The section follows a complete account, so nothing but its own values can decide the
    // outcome.
    harness.WriteIni(kAccount + c.conexao);
    harness.Gateway().Clear();
    harness.Gateway().Push(Script::Http("200 OK", "12345"));
    const Outcome outcome = harness.Send(kNumber, u"Oi");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(text::EncodeUtf8(outcome.text), "12345");
    const std::vector<std::string> requests = harness.Gateway().Requests();
    // ASSERT rather than EXPECT, because requests[0] below must exist. A failure here returns from
    // the function, and the remaining cases do not run.
    ASSERT_EQ(requests.size(), 1u);
    // Comparing the full text also shows that the host keeps its case, as in LocalHost, and loses
    // the scheme and port.
    EXPECT_EQ(requests[0], Head(c.host));
  }
}

}  // namespace cases
