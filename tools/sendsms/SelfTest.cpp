#include "sendsms/SelfTest.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "mivora.h"
#include "platform/Clock.h"
#include "platform/Listener.h"
#include "platform/Socket.h"
#include "sendsms/Host.h"
#include "sendsms/LibraryMachine.h"
#include "sendsms/SelfTestCases.h"
#include "sendsms/SelfTestSystem.h"
#include "simulator/Exchange.h"
#include "simulator/Gateway.h"
#include "simulator/Scenarios.h"
#include "simulator/Service.h"
#include "text/Charsets.h"

namespace sendsms {
namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kNoLibrary = 3;

// The simulator's account, and Mivora.ini's: letters with accents go to the gateway
// as their base letters, so the password only matches when the file was read right.
constexpr const char* kUser = "selftest";
constexpr const char* kPassword = "Sao-Joao-42";
constexpr std::u16string_view kSenha = u"São-João-42";
constexpr const char16_t* kMessage = u"Teste do Mivora.dll: ação";
// Short waits, long beside what loopback needs on a busy machine.
constexpr int kConnectMs = 5000;
constexpr int kReplyMs = 5000;
constexpr int kSilentReplyMs = 300;
constexpr std::chrono::milliseconds kDelay{100};
constexpr int kThreads = 8;
constexpr int kCallsPerThread = 3;
// A folder name no single Windows code page holds: ANSI file calls could not name it.
constexpr std::u16string_view kNonAsciiFolder = u"pasta-ação-Ωμέγα-日本";

struct Outcome {
  std::int32_t result = 0;
  std::u16string text;
};

std::u16string Number(unsigned long long value) { return text::DecodeLatin1(std::to_string(value)); }

// 1 "text", with line breaks and controls shown as escapes.
std::u16string Shown(std::int32_t result, std::u16string_view text) {
  std::u16string shown = Number(static_cast<unsigned long long>(result)) + u" \"";
  for (const char16_t c : text) {
    if (c == u'\r') {
      shown += u"\\r";
    } else if (c == u'\n') {
      shown += u"\\n";
    } else if (c == u'"' || c == u'\\') {
      shown += u'\\';
      shown += c;
    } else {
      shown += c;
    }
  }
  return shown + u"\"";
}
std::u16string Shown(const Outcome& outcome) { return Shown(outcome.result, outcome.text); }

std::u16string Padded(std::u16string text, std::size_t width) {
  if (text.size() < width) text.resize(width, u' ');
  return text;
}

struct Row {
  std::u16string name;
  std::u16string expected;
  std::u16string got;
  long long ms = 0;
  bool passed = false;
  std::u16string wine;  // Wine's known result and why, when the row compared with it
};

class SelfTest {
 public:
  explicit SelfTest(const LoadedLibrary& library)
      : library_(library),
        wine_(WineVersion()),
        responder_(simulator::Gateway(simulator::Account{kUser, kPassword, std::nullopt, false}), {},
                   simulator::ScenarioPlan{nullptr, {}, kDelay}) {}

  int Run() {
    const std::filesystem::path started = std::filesystem::current_path();
    Header();
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    bool made = false;
    for (unsigned attempt = 0; !made && attempt < 100; ++attempt) {
      folder_ = temp / (u"mivora-selftest-" + Number(stamp) + u"-" + Number(attempt));
      made = std::filesystem::create_directory(folder_, error);
    }
    if (!made) {
      Line(u"Cannot make a temporary folder in " + temp.u16string());
      return kSomeFailed;
    }
    Line(Field(u"Work folder", folder_.u16string()));
    try {
      StartSimulator();
      Line(Field(u"Gateway", u"a simulator inside sendsms on http://127.0.0.1:" + Number(service_->port())));
      Line(u"");
      Line(Padded(u"result", 7) + Padded(u"scenario", 26) + Padded(u"time", 8) + u"  expected, got");
      std::filesystem::current_path(folder_);
      Scenarios();
      Refused();
      HttpsToPlainHttp();
      Threads();
      ExtraCleanup();
      IniRows();
    } catch (const platform::SocketError& failure) {
      Line(u"The self-test stopped: socket error " + Number(static_cast<unsigned>(failure.number())));
      failedToRun_ = true;
    } catch (const std::exception& failure) {
      Line(u"The self-test stopped: " + text::DecodeUtf8(failure.what()));
      failedToRun_ = true;
    }
    std::filesystem::current_path(started, error);
    service_.reset();
    if (socketsRestarted_) GiveSocketsBack();
    RemoveWorkFolder();
    return Finish(started);
  }

 private:
  static std::u16string Field(std::u16string_view label, std::u16string_view value) {
    return Padded(std::u16string(label) + u":", 13) + std::u16string(value);
  }

  void Line(std::u16string_view line) {
    const std::u16string text = std::u16string(line) + u"\n";
    WriteOut(text);
    report_ += text;
  }

  void Header() {
    const std::u16string own = MachineName(OwnMachine());
    Line(u"sendsms --selftest: " + std::u16string(LibraryFileName()) +
         u" against a gateway simulator inside sendsms, on 127.0.0.1 only; nothing is sent anywhere else.");
    Line(Field(u"System", SystemDescription()));
    if (wine_) Line(Field(u"Wine", *wine_ + u": rows marked wine: expect Wine's known result"));
    Line(Field(u"sendsms", text::DecodeLatin1(MIVORA_VERSION) + u", " + own));
    std::u16string version = u"no version resource";
    if (const auto resource = library_.VersionString(u"FileVersion")) version = u"version " + *resource;
    std::u16string bits = own;  // a library that loads is of this program's bitness
    if (const auto start = ReadFileStart(library_.Path(), 4096)) {
      if (const auto machine = PeMachine(*start)) bits = MachineName(*machine);
    }
    Line(Field(u"Library", library_.Path() + u", " + version + u", " + bits));
    Line(Field(u"TLS", u"stops at " + std::u16string(SystemTlsName()) +
                           u"'s first steps (HTTPS to the simulator's plain-HTTP port): no TLS server can be made "
                           u"for this test, so the TLS handshake and the certificate checks are not tested"));
  }

  void StartSimulator() {
    simulator::ServiceHooks hooks;
    hooks.handled = [this](const simulator::Exchange& exchange) {
      const std::size_t body = exchange.response.find("\r\n\r\n");
      const std::lock_guard lock(sentMutex_);
      sent_ = body == std::string::npos ? std::string() : exchange.response.substr(body + 4);
    };
    service_.emplace(responder_, 0, std::move(hooks));
  }

  // The body of the simulator's last reply: the message id of an acceptance.
  std::u16string SentId() {
    const std::lock_guard lock(sentMutex_);
    return text::DecodeLatin1(sent_);
  }
  void ForgetSent() {
    const std::lock_guard lock(sentMutex_);
    sent_.clear();
  }

  // Mivora.ini with the simulator's account, pointing at server.
  static void WriteIni(const std::filesystem::path& folder, std::u16string_view server, int replyMs,
                       bool utf16 = false) {
    const std::u16string text = u"; written by sendsms --selftest\r\n[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=" +
                                text::DecodeLatin1(kUser) + u"\r\nSENHA=" + std::u16string(kSenha) +
                                u"\r\nFROM=Loja São João\r\n[CONEXAO]\r\nSERVIDOR=" + std::u16string(server) +
                                u"\r\nTIMEOUT_CONEXAO=" + Number(kConnectMs) + u"\r\nTIMEOUT_RESPOSTA=" +
                                Number(static_cast<unsigned>(replyMs)) + u"\r\n";
    std::string bytes;
    if (utf16) {
      bytes = "\xFF\xFE";  // as Notepad saves "Unicode"
      for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
      }
    } else {
      bytes = text::EncodeUtf8(text);
    }
    std::ofstream file(folder / u"Mivora.ini", std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) throw std::runtime_error("cannot write Mivora.ini in the work folder");
  }
  std::u16string Simulator() const { return u"127.0.0.1:" + Number(service_->port()); }

  Outcome Send(std::u16string_view number, mivora_char** retorno) const {
    const mivora::HostText numberText(number.data(), static_cast<std::int32_t>(number.size()));
    const mivora::HostText messageText(kMessage);
    Outcome outcome;
    outcome.result = library_.SendSMS()(numberText.get(), messageText.get(), retorno);
    outcome.text.assign(*retorno == nullptr ? u"" : *retorno, static_cast<std::size_t>(mivora_text_length(*retorno)));
    return outcome;
  }
  Outcome Send(std::u16string_view number) const {
    mivora_char* retorno = nullptr;
    Outcome outcome = Send(number, &retorno);
    mivora_release_outcome(&retorno);
    return outcome;
  }

  // Times one send and compares its outcome with the expected one (and Wine's).
  // Without a text: 1 and the message id the simulator sent, exactly.
  template <typename Action>
  void Check(std::u16string name, std::int32_t result, std::optional<std::u16string_view> expectedText, Action action,
             std::u16string_view wineText = {}, std::u16string_view wineWhy = {}) {
    ForgetSent();
    const auto start = platform::Now();
    const Outcome got = action();
    const std::u16string text = expectedText ? std::u16string(*expectedText) : SentId();
    Row row;
    row.name = std::move(name);
    row.ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now() - start).count();
    row.expected = Shown(result, text);
    row.got = Shown(got);
    row.passed = got.result == result && got.text == text;
    if (!expectedText && text.empty()) {
      row.expected = Number(static_cast<unsigned long long>(result)) +
                     u" and the simulator's message id, but no request reached the simulator";
      row.passed = false;
    }
    if (wine_ && !wineText.empty()) {
      // Either answer passes under Wine: it gives its own now and then, not always.
      row.wine = Shown(0, wineText) + u" (" + std::u16string(wineWhy) + u")";
      row.passed = row.passed || (got.result == 0 && got.text == wineText);
    }
    Add(std::move(row));
  }

  void Add(Row row) {
    std::u16string line = Padded(row.passed ? u"pass" : u"FAIL", 7) + Padded(row.name, 26) +
                          Padded(Number(static_cast<unsigned long long>(row.ms)) + u" ms", 8) + u"  expected ";
    line += row.wine.empty() ? row.expected : u"wine: " + row.wine + u", on Windows " + row.expected;
    line += u", got " + row.got;
    Line(line);
    rows_.push_back(std::move(row));
  }

  // Every scenario of the simulator, by its magic number.
  void Scenarios() {
    for (const simulator::Scenario& scenario : simulator::Scenarios()) {
      const std::u16string name = text::DecodeUtf8(scenario.number) + u" " + text::DecodeUtf8(scenario.name);
      const std::u16string number = text::DecodeUtf8(scenario.number);
      const ExpectedOutcome* expected = ExpectedFor(scenario.name);
      if (expected == nullptr) {
        Add({name, u"an expectation for this scenario", u"none: sendsms --selftest lacks its row", 0, false, {}});
        continue;
      }
      const bool silent = scenario.kind == simulator::Scenario::Kind::Silent;
      WriteIni(folder_, Simulator(), silent ? kSilentReplyMs : kReplyMs);
      std::optional<std::u16string_view> text;
      if (!expected->text.empty()) text = expected->text;
      Check(
          name, expected->result, text, [&] { return Send(number); }, expected->wineText, expected->wineWhy);
    }
  }

  // A port nobody listens on: one just given back by the system.
  static std::uint16_t FreePort() { return platform::LoopbackListener(0).port(); }

  void Refused() {
    WriteIni(folder_, u"127.0.0.1:" + Number(FreePort()), kReplyMs);
    Check(u"nothing listening", 0, kRefused, [&] { return Send(u"1190000000"); });
  }

  void HttpsToPlainHttp() {
    WriteIni(folder_, u"https://" + Simulator(), kReplyMs);
    Check(u"https to plain http", 0, kPlainHttp, [&] { return Send(u"1190000000"); });
  }

  // Eight threads at once, each with a reply code of its own and its own Retorno,
  // passed back to its next call as a host that sends in a loop does.
  void Threads() {
    WriteIni(folder_, Simulator(), kReplyMs);
    static constexpr std::string_view kCodes[kThreads] = {"-1", "-2", "-3", "-4", "-5", "-7", "-8", "-9"};
    std::vector<std::u16string> wrong(kThreads);
    std::latch ready(kThreads);
    const auto start = platform::Now();
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          const simulator::Scenario* scenario = simulator::ScenarioNamed(kCodes[t]);
          const ExpectedOutcome* expected = ExpectedFor(kCodes[t]);
          const std::u16string number = text::DecodeUtf8(scenario->number);
          mivora_char* retorno = nullptr;
          ready.arrive_and_wait();
          for (int call = 1; call <= kCallsPerThread; ++call) {
            const Outcome got = Send(number, &retorno);
            if (wrong[t].empty() && (got.result != expected->result || got.text != expected->text)) {
              wrong[t] = u"thread " + Number(t + 1) + u" call " + Number(call) + u" got " + Shown(got);
            }
          }
          mivora_release_outcome(&retorno);
        });
      }
    }
    Row row;
    row.name = Number(kThreads) + u" threads at once";
    row.ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now() - start).count();
    row.expected = Number(kThreads * kCallsPerThread) + u" calls, each with its own thread's reply code text";
    row.got = u"";
    for (const std::u16string& fault : wrong) {
      if (!fault.empty()) row.got += (row.got.empty() ? u"" : u"; ") + fault;
    }
    row.passed = row.got.empty();
    if (row.passed) row.got = u"each its own thread's text";
    Add(std::move(row));
  }

  // A host that calls WSACleanup once more than WSAStartup takes the library's
  // Windows Sockets away (and sendsms's simulator's with it): the next send must
  // start them again by itself. Sent to a port nobody listens on, so that the
  // outcome shows whether the library's sockets worked.
  void ExtraCleanup() {
    WriteIni(folder_, u"127.0.0.1:" + Number(FreePort()), kReplyMs);
    service_.reset();
    const auto start = platform::Now();
    const std::optional<int> rounds = TakeWindowsSocketsAway();
    if (!rounds) {  // no Windows Sockets on this system
      StartSimulator();
      return;
    }
    Outcome got = Send(u"1190000000");
    StartSocketsForSimulator();
    socketsRestarted_ = true;
    StartSimulator();
    if (*rounds == 0) got.text = u"the host's WSACleanup calls never took Windows Sockets away";
    Row row;
    row.name = u"host's extra WSACleanup";
    row.ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now() - start).count();
    row.expected = Shown(0, kRefused);
    row.got = Shown(got);
    row.passed = *rounds > 0 && got.result == 0 && got.text == kRefused;
    Add(std::move(row));
    // And the simulator, started again, is reached as before.
    WriteIni(folder_, Simulator(), kReplyMs);
    Check(u"send after WSACleanup", 1, std::nullopt, [&] { return Send(u"1190000000"); });
  }

  // Mivora.ini as the system makes it: saved as UTF-16 (Notepad's "Unicode"), in a
  // folder whose name no ANSI code page holds, and missing.
  void IniRows() {
    WriteIni(folder_, Simulator(), kReplyMs, true);
    Check(u"UTF-16 Mivora.ini", 1, std::nullopt, [&] { return Send(u"1190000000"); });

    const std::filesystem::path nonAscii = folder_ / std::u16string(kNonAsciiFolder);
    std::filesystem::create_directory(nonAscii);
    WriteIni(nonAscii, Simulator(), kReplyMs);
    std::filesystem::current_path(nonAscii);
    Check(u"non-ASCII folder name", 1, std::nullopt, [&] { return Send(u"1190000000"); });

    const std::filesystem::path empty = folder_ / u"no-ini";
    std::filesystem::create_directory(empty);
    std::filesystem::current_path(empty);
    Check(u"no Mivora.ini", 0, kNoIniFile, [&] { return Send(u"1190000000"); });
    std::filesystem::current_path(folder_);
  }

  // Nothing is left behind: a file the system still holds open (an antivirus
  // scanning Mivora.ini, for one) would keep the folder.
  void RemoveWorkFolder() {
    const auto start = platform::Now();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    Row row;
    row.name = u"work folder removed";
    row.ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now() - start).count();
    row.expected = u"no " + folder_.u16string();
    row.passed = !std::filesystem::exists(folder_, error) && !error;
    row.got = row.passed ? row.expected : folder_.u16string() + u" is still there";
    Add(std::move(row));
  }

  // The summary, and the same text in a file: in the folder sendsms was started
  // in, else in the temporary folder.
  int Finish(const std::filesystem::path& started) {
    const auto passed = static_cast<unsigned long long>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.passed; }));
    const unsigned long long failed = rows_.size() - passed + (failedToRun_ ? 1 : 0);
    const std::u16string name =
        u"mivora-selftest-" + std::u16string(OwnMachine() == kMachineX86 ? u"32" : u"64") + u"bit.txt";
    std::error_code error;
    std::ofstream file;
    std::filesystem::path path;
    for (const std::filesystem::path& folder : {started, std::filesystem::temp_directory_path(error)}) {
      path = folder / name;
      file.open(path, std::ios::binary | std::ios::trunc);
      if (file.is_open()) break;
    }
    Line(u"");
    Line(file.is_open() ? Field(u"Report", path.u16string() + u" (send this file to the library's developers)")
                        : Field(u"Report", u"could not be written, neither here nor in the temporary folder"));
    Line(u"selftest: " + Number(passed) + u" passed, " + Number(failed) + u" failed");
    const std::string bytes = SystemLineEnds(text::EncodeUtf8(report_));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return failed == 0 ? kAllPassed : kSomeFailed;
  }

  const LoadedLibrary& library_;
  const std::optional<std::u16string> wine_;
  simulator::Responder responder_;
  std::optional<simulator::Service> service_;
  std::filesystem::path folder_;
  std::mutex sentMutex_;
  std::string sent_;  // guarded by sentMutex_: the simulator answers on its own threads
  std::vector<Row> rows_;
  std::u16string report_;
  bool socketsRestarted_ = false;
  bool failedToRun_ = false;
};

}  // namespace

int RunSelfTest() {
  std::u16string error;
  const auto library = LoadLibraryBesideProgram(error);
  if (!library) {
    WriteError(u"sendsms: cannot load " + error + u"\n");
    return kNoLibrary;
  }
  return SelfTest(*library).Run();
}

}  // namespace sendsms
