#pragma once
// The native host for the send, hostile-gateway and load tests: calls
// boundary::SendSMS with host strings of its own making, in a working directory of
// its own, against the in-process fake gateway on the port this build is pointed at.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "boundary/SendSMS.h"
#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/SendCases.h"
#include "mivora.h"
#include "native/ScopedWorkDir.h"

namespace native_host {

class NativeHarness : public send_cases::Harness {
 public:
  explicit NativeHarness(fake_gateway::ScriptedGateway& gateway) : gateway_(gateway) {}

  fake_gateway::ScriptedGateway& Gateway() override { return gateway_; }

  void WriteIni(std::string_view bytes) override {
    std::ofstream("Mivora.ini", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  send_cases::Outcome Send(std::u16string_view number, std::u16string_view message) override {
    mivora_char* n = mivora_make_text(number.data(), static_cast<std::int32_t>(number.size()));
    mivora_char* m = mivora_make_text(message.data(), static_cast<std::int32_t>(message.size()));
    send_cases::Outcome outcome;
    outcome.result = boundary::SendSMS(n, m, &retorno_);
    if (retorno_ != nullptr) outcome.text.assign(retorno_, static_cast<std::size_t>(mivora_text_length(retorno_)));
    inputsGivenBack_ = inputsGivenBack_ && mivora_header_of(n)->ref_count == 1 && mivora_header_of(m)->ref_count == 1;
    mivora_free_text(n);
    mivora_free_text(m);
    return outcome;
  }

  bool inputsGivenBack() const { return inputsGivenBack_; }

 private:
  ScopedWorkDir dir_;
  fake_gateway::ScriptedGateway& gateway_;
  char16_t* retorno_ = nullptr;  // reused, as a host does: each call releases the text of the one before
  bool inputsGivenBack_ = true;
};

// Peak resident memory of this process; 0 in sanitized builds, whose allocator keeps
// freed memory in quarantine and so measures itself, not the library.
inline std::size_t PeakResidentBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 0;
#endif
#endif
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace native_host
