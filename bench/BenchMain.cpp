// One complete SendSMS against a loopback gateway, side by side with libcurl and
// with a bare socket exchange of the same request, in the same run. Prints time per
// call and the ratios of SendSMS to both. Not a test: run it by hand (bench/run.sh).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Clients.h"
#include "LoopbackGateway.h"
#include "WorkDir.h"

namespace {

constexpr unsigned short kPort = MIVORA_GATEWAY_PORT;
// The body is the 8 bytes that Content-Length announces, and head and body together are 111 bytes.
// BM_Libcurl compares the body alone while BM_RawSocket compares the full length, so a new body
// needs a new Content-Length and new expected texts in the benchmarks.
const char* const kReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Length: 8\r\n"
    "Connection: close\r\n\r\n48151623";

void BM_SendSMS(benchmark::State& state) {
  bench::MivoraCall call;
  for (auto _ : state) {
    if (call.Send() != 1) {
      state.SkipWithError("SendSMS did not succeed");
      break;
    }
  }
  // Checked once after the timed loop, so the copy of the text is not timed; it sees the outcome
  // of the last call only.
  if (call.Outcome() != u"48151623") state.SkipWithError("unexpected outcome text");
}

void BM_Libcurl(benchmark::State& state) {
  const std::string url = bench::RequestUrl(kPort);
  for (auto _ : state) {
    if (bench::CurlGet(url) != "48151623") {
      state.SkipWithError("libcurl: unexpected body");
      break;
    }
  }
}

void BM_RawSocket(benchmark::State& state) {
  const std::string head = bench::RequestHead();
  const std::size_t replySize = std::string_view(kReply).size();
  for (auto _ : state) {
    if (bench::RawGet(kPort, head, replySize).size() != replySize) {
      state.SkipWithError("raw socket: short reply");
      break;
    }
  }
}

// Wall-clock time is what counts here: a call spends part of its time waiting for the gateway
// thread, which the CPU time of the calling thread would leave out.
BENCHMARK(BM_SendSMS)->UseRealTime();
BENCHMARK(BM_Libcurl)->UseRealTime();
BENCHMARK(BM_RawSocket)->UseRealTime();

// The console output, and each benchmark's real time per iteration kept for the
// ratios (the median when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        std::string name = run.run_name.function_name;
        // Without repetitions the single iteration run is kept. With them each run overwrites the
        // one before until the median arrives, and medians_ then keeps later single runs from
        // replacing it. Other aggregates, such as the mean, are ignored.
        if (median || !medians_.count(name)) times_[name] = run.GetAdjustedRealTime() * ToMicros(run.time_unit);
        if (median) medians_[name] = true;
      }
    }
  }

  void PrintRatios() const {
    // A filter on the command line or a failed benchmark can leave a time out; no ratio is printed
    // unless all three are there.
    if (!times_.count("BM_SendSMS") || !times_.count("BM_Libcurl") || !times_.count("BM_RawSocket")) return;
    const double ours = times_.at("BM_SendSMS");
    std::printf("\nper call: SendSMS %.2f us, libcurl %.2f us, raw socket %.2f us\n", ours, times_.at("BM_Libcurl"),
                times_.at("BM_RawSocket"));
    std::printf("SendSMS / raw socket = %.3f (target <= 1.2)\n", ours / times_.at("BM_RawSocket"));
    std::printf("SendSMS / libcurl    = %.3f (target < 1.0)\n", ours / times_.at("BM_Libcurl"));
  }

 private:
  // Gives the factor from the run's own unit to microseconds: 52000 ns * 1e-3 = 52 us. The default
  // case is seconds.
  static double ToMicros(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-3;
      case benchmark::kMicrosecond: return 1.0;
      case benchmark::kMillisecond: return 1e3;
      default: return 1e6;
    }
  }
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!bench::IsLoopbackGateway()) {
    std::fprintf(stderr, "this build talks to %s, not to loopback: use a test build\n", MIVORA_GATEWAY_HOST);
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  {
    // The directory is entered first, so Mivora.ini is in place before any SendSMS. The block
    // destroys reporter, gateway and directory in reverse order, all before curl_global_cleanup.
    const bench::WorkDir workDir;
    const bench::LoopbackGateway gateway(kPort, kReply);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
  }
  curl_global_cleanup();
  benchmark::Shutdown();
  return 0;
}
