#pragma once
// The native host for the shared cases (see cases/Harness.h): calls
// boundary::SendSMS with host strings of its own making, in a working directory of
// its own, against the fake gateway it is given (in-process, or through its
// control channel).
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "boundary/SendSMS.h"
#include "cases/Harness.h"
#include "fixtures/Fixtures.h"
#include "harness/native/ScopedWorkDir.h"
#include "mivora.h"

namespace native_host {

// Sanitized builds: their allocator keeps freed memory in quarantine, so the
// process's memory measures the sanitizer, not the library.
inline constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// One call with a fresh message text of the host's making, into *retorno; `sound`
// says whether both inputs came back with the count they were passed with.
inline cases::Outcome CallSendSMS(const mivora::HostText& number, std::u16string_view message, mivora_char** retorno,
                                  bool& sound) {
  const mivora::HostText m(message);
  cases::Outcome outcome;
  outcome.result = boundary::SendSMS(number.get(), m.get(), retorno);
  if (*retorno != nullptr) outcome.text.assign(*retorno, static_cast<std::size_t>(mivora_text_length(*retorno)));
  sound = *retorno != nullptr && mivora_header_of(number.get())->ref_count == 1 &&
          mivora_header_of(m.get())->ref_count == 1;
  return outcome;
}

class NativeCaller : public cases::Caller {
 public:
  explicit NativeCaller(std::u16string_view number) : number_(number) {}

  cases::Outcome Call(std::u16string_view message, bool& sound) override {
    return CallSendSMS(number_, message, &retorno_, sound);
  }

 private:
  const mivora::HostText number_;
  mivora_char* retorno_ = nullptr;  // reused, as a host does: each call releases the text of the one before
};

class NativeHarness : public cases::Harness {
 public:
  explicit NativeHarness(fake_gateway::ScriptedGateway& gateway) : gateway_(gateway) {}

  fake_gateway::ScriptedGateway& Gateway() override { return gateway_; }

  // Pointed at the gateway when it is on a port of its own (fixtures::ForGateway).
  void WriteIni(std::string_view bytes) override {
    const std::string text = fixtures::ForGateway(bytes, gateway_.Server());
    std::ofstream("Mivora.ini", std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  cases::Outcome Send(std::u16string_view number, std::u16string_view message) override {
    bool sound = true;
    cases::Outcome outcome = CallSendSMS(mivora::HostText(number), message, &retorno_, sound);
    inputsGivenBack_ = inputsGivenBack_ && sound;
    return outcome;
  }

  std::unique_ptr<cases::Caller> NewCaller(std::u16string_view number) override {
    return std::make_unique<NativeCaller>(number);
  }

  std::size_t MemoryInUse() override {
    if (kSanitized) return 0;
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  }

  std::size_t PeakMemory() override {
    if (kSanitized) return 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  }

  // Whether every call of Send gave its inputs back with the count they came with.
  bool inputsGivenBack() const { return inputsGivenBack_; }

 private:
  ScopedWorkDir dir_;
  fake_gateway::ScriptedGateway& gateway_;
  mivora_char* retorno_ = nullptr;  // reused, as a host does: each call releases the text of the one before
  bool inputsGivenBack_ = true;
};

}  // namespace native_host
