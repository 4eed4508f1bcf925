#pragma once
// What the shared case tables (send, hostile, load) need from a way of calling
// SendSMS: the native harness calls the library in-process, the Wine harness calls
// the real Mivora.dll. The cases, the scripted replies and the expected bytes and
// texts are the same for both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fake_gateway/ScriptedGateway.h"

namespace cases {

struct Outcome {
  std::int32_t result = -1;
  std::u16string text;
};

// One host thread: its own number text and its own Retorno, kept across its calls.
class Caller {
 public:
  virtual ~Caller() = default;
  // One call with a fresh message text. False in `sound` when the host's side of
  // the call is not as it must be (an input not given back, Retorno not the
  // library's own text, the stack moved).
  virtual Outcome Call(std::u16string_view message, bool& sound) = 0;
};

class Harness {
 public:
  virtual ~Harness() = default;
  virtual fake_gateway::ScriptedGateway& Gateway() = 0;
  // Writes Mivora.ini into the working directory of the calls.
  virtual void WriteIni(std::string_view bytes) = 0;
  // One call with fresh inputs, as a host makes it.
  virtual Outcome Send(std::u16string_view number, std::u16string_view message) = 0;
  // A caller that may be used from any one thread.
  virtual std::unique_ptr<Caller> NewCaller(std::u16string_view number) = 0;
  // Memory the process holds now (resident set, working set); 0 where it is not
  // measured (sanitized builds keep freed memory in quarantine).
  virtual std::size_t MemoryInUse() = 0;
  // The most it has held so far; 0 where it is not measured.
  virtual std::size_t PeakMemory() = 0;
};

}  // namespace cases
