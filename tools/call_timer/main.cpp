// mivora-call-timer [--calls N] NUMBER MESSAGE
//
// Loads the library from its own folder like sendsms, makes N calls of SendSMS one
// after the other (Retorno passed back each time, as a host in a loop does), and
// prints the wall time per call (min, median, 90th percentile, max), the last outcome and the peak
// memory of the process. Against a gateway that never answers, the times show how
// far past its bound a timed-out wait ends.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "call_timer/PeakMemory.h"
#include "mivora.h"
#include "sendsms/Host.h"
#include "text/Charsets.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string Printable(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit == u'\r') {
      out += "\\r";
    } else if (unit == u'\n') {
      out += "\\n";
    } else {
      out += text::EncodeUtf8(std::u16string_view(&unit, 1));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments = sendsms::CommandLineArguments(argc, argv);
  long calls = 1;
  if (arguments.size() == 4 && arguments[0] == u"--calls") {
    calls = std::stol(text::EncodeUtf8(arguments[1]));
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (arguments.size() != 2 || calls < 1) {
    std::fprintf(stderr, "usage: mivora-call-timer [--calls N] NUMBER MESSAGE\n");
    return 2;
  }
  std::u16string error;
  const auto library = sendsms::LoadLibraryBesideProgram(error);
  if (!library) {
    std::fprintf(stderr, "mivora-call-timer: cannot load %s\n", text::EncodeUtf8(error).c_str());
    return 3;
  }
  const mivora::HostText numero(arguments[0]);
  const mivora::HostText mensagem(arguments[1]);
  mivora_char* retorno = nullptr;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(calls));
  std::int32_t result = 0;
  for (long i = 0; i < calls; ++i) {
    const auto start = std::chrono::steady_clock::now();
    result = library->SendSMS()(numero.get(), mensagem.get(), &retorno);
    times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  const std::u16string outcome(retorno == nullptr ? u"" : retorno,
                               static_cast<std::size_t>(mivora_text_length(retorno)));
  std::sort(times.begin(), times.end());
  std::printf("calls: %ld; last result %d, outcome \"%s\"\n", calls, static_cast<int>(result),
              Printable(outcome).c_str());
  std::printf("per call: min %.3f ms, median %.3f ms, p90 %.3f ms, max %.3f ms\n", times.front(),
              times[times.size() / 2], times[times.size() * 9 / 10], times.back());
  std::printf("peak memory: %zu KiB\n", call_timer::PeakMemoryBytes() / 1024);
  return 0;
}
