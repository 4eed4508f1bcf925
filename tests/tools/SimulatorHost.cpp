// A host's own test suite against the gateway simulator, through the real library
// (libMivora.so natively, Mivora.dll under Wine): every scenario by its magic
// destination number, a sequence of scenarios, and the record the simulator keeps.
// Run inside the simulator (mivora-simulator ... -- simulator_host_tests), in a
// folder holding Mivora.ini with the simulator's account. With --sendsms=PROGRAM
// each send is a run of that sendsms instead of a call in this process: the same
// table then tests what a user of the command line sees.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ReplyCodeTexts.h"
#include "mivora.h"
#include "text/Charsets.h"

namespace {

struct Outcome {
  std::int32_t result;
  std::u16string text;
};

std::string g_sendsms;  // --sendsms=PROGRAM; empty: call the library

// One call as a business program makes it: fresh inputs, an empty Retorno, the
// outcome copied and released.
Outcome Call(std::u16string_view number) {
  mivora_char* n = mivora_make_text(number.data(), static_cast<std::int32_t>(number.size()));
  mivora_char* m = mivora_make_textz(u"Pedido 4711 enviado");
  mivora_char* retorno = nullptr;
  Outcome outcome;
  outcome.result = SendSMS(n, m, &retorno);
  outcome.text.assign(retorno, static_cast<std::size_t>(mivora_text_length(retorno)));
  mivora_release_outcome(&retorno);
  mivora_free_text(n);
  mivora_free_text(m);
  return outcome;
}

// sendsms NUMBER MESSAGE: the outcome text and a line feed; exit status 0 when sent, 1 when not.
Outcome RunSendsms(std::u16string_view number) {
  const ProgramOutput run = RunProgram({g_sendsms, text::EncodeUtf8(number), "Pedido 4711 enviado"});
  std::string printed = run.output;
  EXPECT_TRUE(printed.ends_with('\n')) << printed;
  if (printed.ends_with('\n')) printed.pop_back();
  EXPECT_TRUE(run.status == 0 || run.status == 1) << "sendsms exit status " << run.status << ": " << printed;
  return {run.status == 0 ? 1 : 0, text::DecodeUtf8(printed)};
}

Outcome Send(std::u16string_view number) { return g_sendsms.empty() ? Call(number) : RunSendsms(number); }

std::vector<std::string> RecordLines() {
  std::ifstream file("record.jsonl", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

const std::u16string kReset = fixtures::Failed(fixtures::kResetByPeer);

// Wine reports a reset that comes while it waits for the reply as a close, now and
// then (the hostile-gateway cases record the same); Windows and Linux say reset.
bool SameOutcome(std::u16string_view actual, std::u16string_view expected) {
#if defined(_WIN32)
  if (expected == kReset && actual == fixtures::Failed(fixtures::kClosedGracefully)) return true;
#endif
  return actual == expected;
}

}  // namespace

// While it lives, Mivora.ini (in the working folder) sets TIMEOUT_RESPOSTA=300 in
// [CONEXAO]; the file as it was comes back afterwards.
class ShortReadTimeout {
 public:
  explicit ShortReadTimeout(bool wanted) : wanted_(wanted) {
    if (!wanted_) return;
    std::ifstream in("Mivora.ini", std::ios::binary);
    original_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string ini = original_;
    const std::string line = "TIMEOUT_RESPOSTA=300\r\n";
    const std::size_t section = ini.find("[CONEXAO]\r\n");
    if (section == std::string::npos) {
      if (!ini.empty() && ini.back() != '\n') ini += "\r\n";
      ini += "[CONEXAO]\r\n" + line;
    } else {
      ini.insert(section + 11, line);
    }
    Write(ini);
  }
  ~ShortReadTimeout() {
    if (wanted_) Write(original_);
  }
  ShortReadTimeout(const ShortReadTimeout&) = delete;
  ShortReadTimeout& operator=(const ShortReadTimeout&) = delete;

 private:
  static void Write(const std::string& ini) { std::ofstream("Mivora.ini", std::ios::binary | std::ios::trunc) << ini; }
  bool wanted_;
  std::string original_;
};

// The simulator runs with --delay 200 --record record.jsonl and the account of Mivora.ini.
TEST(MagicNumbers, EveryScenarioReachesTheHostAsItsOutcome) {
  struct Case {
    std::u16string number;
    std::string scenario;
    std::int32_t result;
    std::u16string text;
  };
  std::vector<Case> cases = {{u"1190000000", "accept", 1, u"100001"}};
  // 119000000N answers the code -N: each code's text as fixtures/ReplyCodeTexts.h lists it.
  for (const fixtures::CodeText& code : fixtures::kCodeTexts) {
    cases.push_back(
        {u"119000000" + text::DecodeUtf8(code.code.substr(1)), std::string(code.code), 0, std::u16string(code.text)});
  }
  cases.insert(cases.end(),
               {
                   // Short beside the read timeout: the verdict does not depend on the machine's speed.
                   {u"1190000010", "delay", 1, u"100002"},
                   // Ends by the library's read timeout, whatever the machine (a short one, ShortReadTimeout).
                   {u"1190000011", "silent", 0, fixtures::Failed(fixtures::kReadTimedOut)},
                   {u"1190000012", "reset", 0, kReset},
                   {u"1190000013", "cut-head", 0, fixtures::Failed(fixtures::kClosedGracefully)},
                   // The gateway took the message (its id is 100003) and cut the reply short of its length.
                   {u"1190000014", "cut-body", 0, fixtures::Failed(fixtures::kClosedGracefully)},
                   {u"1190000015", "http-500", 0, u"regSMS.Mivora: HTTP/1.1 500 Internal Server Error"},
                   {u"1190000016", "http-302", 0, u"regSMS.Mivora: HTTP/1.1 302 Found"},
                   {u"1199998888", "gateway", 1, u"100004"},  // an ordinary number: the gateway's rules
               });
  for (const auto& c : cases) {
    // The silent scenario can end only by the read timeout: a short one through
    // [CONEXAO] gives the same outcome without waiting for the build's.
    const ShortReadTimeout shortWait(c.scenario == "silent");
    const Outcome outcome = Send(c.number);
    EXPECT_EQ(outcome.result, c.result) << c.scenario;
    EXPECT_TRUE(SameOutcome(outcome.text, c.text)) << c.scenario << ": " << text::EncodeUtf8(outcome.text);
  }

  // One line per request, in order, each naming its number and scenario; the
  // password never appears, only whether it matched.
  const std::vector<std::string> lines = RecordLines();
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const auto& c = cases[i];
    EXPECT_EQ(line.rfind("{\"request\":" + std::to_string(i + 1) + ",", 0), 0u) << line;
    EXPECT_NE(line.find("\"para\":\"" + text::EncodeUtf8(c.number) + "\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"scenario\":\"" + c.scenario + "\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"senha\":\"***\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"senha_correct\":true"), std::string::npos) << line;
    EXPECT_NE(line.find("\"texto\":\"Pedido 4711 enviado\""), std::string::npos) << line;
    EXPECT_EQ(line.find("segredo-42"), std::string::npos) << line;
  }
}

// The simulator runs with --sequence -5,reset,-5,accept: a host that retries sees each in turn.
TEST(Sequence, EachRequestTakesTheNextReplyThenTheGatewaysRulesReturn) {
  const struct {
    std::int32_t result;
    std::u16string text;
  } expected[] = {
      {0, fixtures::TextOfCode("-5")}, {0, kReset}, {0, fixtures::TextOfCode("-5")}, {1, u"100001"},
      {0, fixtures::TextOfCode("-8")},  // the sequence is over: a magic number again
  };
  const std::u16string numbers[] = {u"1199998888", u"1199998888", u"1199998888", u"1199998888", u"1190000008"};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Outcome outcome = Send(numbers[i]);
    EXPECT_EQ(outcome.result, expected[i].result) << "request " << i + 1;
    EXPECT_TRUE(SameOutcome(outcome.text, expected[i].text))
        << "request " << i + 1 << ": " << text::EncodeUtf8(outcome.text);
  }
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--sendsms=")) g_sendsms = argument.substr(10);
  }
  return RUN_ALL_TESTS();
}
