// The whole send through the library's call, natively, against the in-process
// fake gateway on the port this build is pointed at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "boundary/SendSMS.h"
#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/GatewayControl.h"
#include "fake_gateway/SendCases.h"
#include "mivora.h"

namespace {

// A fresh working directory for the calls, so Mivora.ini is the test's own.
class ScopedWorkDir {
 public:
  ScopedWorkDir() : previous_(std::filesystem::current_path()) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("mivora-send-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScopedWorkDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

class NativeHarness : public send_cases::Harness {
 public:
  explicit NativeHarness(fake_gateway::ScriptedGateway& gateway) : gateway_(gateway) {}

  fake_gateway::ScriptedGateway& Gateway() override { return gateway_; }

  void WriteIni(std::string_view bytes) override {
    std::ofstream("Mivora.ini", std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                           static_cast<std::streamsize>(bytes.size()));
  }

  send_cases::Outcome Send(std::u16string_view number, std::u16string_view message) override {
    mivora_char* n = mivora_make_text(number.data(), static_cast<std::int32_t>(number.size()));
    mivora_char* m = mivora_make_text(message.data(), static_cast<std::int32_t>(message.size()));
    char16_t* retorno = nullptr;
    send_cases::Outcome outcome;
    outcome.result = boundary::SendSMS(n, m, &retorno);
    if (retorno != nullptr) outcome.text.assign(retorno, static_cast<std::size_t>(mivora_header_of(retorno)->length));
    mivora_free_text(n);
    mivora_free_text(m);
    return outcome;
  }

 private:
  ScopedWorkDir dir_;
  fake_gateway::ScriptedGateway& gateway_;
};

class Send : public ::testing::Test {
 protected:
  fake_gateway::FakeGateway gateway{MIVORA_GATEWAY_PORT};
  NativeHarness harness{gateway};
};

}  // namespace

TEST_F(Send, RequestBytes) { send_cases::CheckRequests(harness); }
TEST_F(Send, Replies) { send_cases::CheckReplies(harness); }
TEST_F(Send, BrokenExchanges) { send_cases::CheckBrokenExchanges(harness); }
TEST_F(Send, Reset) { send_cases::CheckReset(harness); }
TEST_F(Send, Timeouts) { send_cases::CheckTimeouts(harness); }

// The control channel the Wine tests script the gateway through, driving the same cases.
TEST(FakeGatewayControl, DrivesTheSameCases) {
  fake_gateway::FakeGateway gateway(MIVORA_GATEWAY_PORT, 0);
  fake_gateway::GatewayControl control(gateway.controlPort());
  NativeHarness harness(control);
  send_cases::CheckRequests(harness);
  send_cases::CheckBrokenExchanges(harness);
}

TEST(FakeGatewayScript, TextRoundTripAndErrors) {
  using fake_gateway::Script;
  const Script script = Script()
                            .NoRead()
                            .Send("HTTP/1.1 200 OK\r\n\x01 \xff")
                            .Drip(5, "ab")
                            .Repeat("x")
                            .Pause(7)
                            .Hang()
                            .Reset()
                            .Close();
  const std::string text = script.ToText();
  EXPECT_EQ(text,
            "noread\nsend HTTP/1.1 200 OK\\r\\n\\x01 \\xFF\ndrip 5 ab\nrepeat x\npause 7\nhang\nreset\nclose\n");
  EXPECT_EQ(Script::Parse(text).ToText(), text);
  EXPECT_EQ(Script::Parse("send a\\r\\n\\x41\n").steps()[0].bytes, "a\r\nA");
  EXPECT_THROW(Script::Parse("jump 1\n"), std::invalid_argument);
  EXPECT_THROW(Script::Parse("send \\q\n"), std::invalid_argument);
  EXPECT_THROW(Script::Parse("pause soon\n"), std::invalid_argument);
}
