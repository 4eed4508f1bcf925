#pragma once
// The Wine host for the shared cases (see cases/Harness.h): calls the real
// Mivora.dll, against the fake gateway that runs as a Linux process beside Wine
// and is scripted through its control channel.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>  // needs windows.h first

#include <memory>

#include "cases/Harness.h"
#include "fake_gateway/GatewayControl.h"
#include "fixtures/Fixtures.h"
#include "harness/wine/MivoraHost.h"

namespace wine_host {

class WineCaller : public cases::Caller {
 public:
  explicit WineCaller(std::u16string_view number) : number_(number) {}

  cases::Outcome Call(std::u16string_view message, bool& sound) override {
    const mivora::HostText m(message);
    bool balanced = false;
    cases::Outcome outcome;
    outcome.result = CallChecked(Mivora().byName, number_.get(), m.get(), &retorno_, balanced);
    outcome.text = TextOf(retorno_);
    sound = balanced && retorno_ != nullptr && mivora_header_of(number_.get())->ref_count == 1 &&
            mivora_header_of(m.get())->ref_count == 1 && mivora_header_of(retorno_)->ref_count == 1;
    return outcome;
  }

 private:
  const mivora::HostText number_;
  mivora_char* retorno_ = nullptr;  // reused, as a host does: each call releases the text of the one before
};

class WineHarness : public cases::Harness {
 public:
  // Through the built-in endpoint: Mivora.ini stays as the test wrote it, even when
  // the fake gateway is on a port of its own (it sits behind a front that is the
  // built-in endpoint, as the HTTPS tests' TLS gateway).
  enum class Reach { kTheGateway, kTheBuiltInEndpoint };
  explicit WineHarness(Reach reach = Reach::kTheGateway)
      : control_(fake_gateway::GatewayControl::PortFromEnvironment()), reach_(reach) {}

  fake_gateway::ScriptedGateway& Gateway() override { return control_; }

  // Pointed at the gateway when it is on a port of its own (fixtures::ForGateway).
  void WriteIni(std::string_view bytes) override {
    dir_.Write(L"Mivora.ini", reach_ == Reach::kTheBuiltInEndpoint ? std::string(bytes)
                                                                   : fixtures::ForGateway(bytes, control_.Server()));
  }

  cases::Outcome Send(std::u16string_view number, std::u16string_view message) override {
    const Outcome outcome = wine_host::Send(number, message);
    EXPECT_TRUE(outcome.stackBalanced);
    return {outcome.result, outcome.text};
  }

  std::unique_ptr<cases::Caller> NewCaller(std::u16string_view number) override {
    return std::make_unique<WineCaller>(number);
  }

  std::size_t MemoryInUse() override { return Counters().WorkingSetSize; }
  std::size_t PeakMemory() override { return Counters().PeakWorkingSetSize; }

 private:
  static PROCESS_MEMORY_COUNTERS Counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
  }

  ScopedWorkDir dir_;
  fake_gateway::GatewayControl control_;
  Reach reach_;
};

}  // namespace wine_host
