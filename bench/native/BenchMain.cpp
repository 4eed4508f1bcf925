// One complete SendSMS against a loopback gateway, side by side in the same run
// with libcurl (a fresh handle per request, and one handle reused with a new
// connection per request), a bare socket client, and the bare client that also
// reads Mivora.ini (open, read, close): the floor of a call like ours. Repetitions
// are interleaved; each ratio is printed with its spread over the repetitions, and
// each client's heap allocations per call. Not a test: bench/run.sh runs it.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "AllocationCounter.h"
#include "Clients.h"
#include "LoopbackGateway.h"
#include "WorkDir.h"
#include "common/Spread.h"

namespace {

constexpr unsigned short kPort = MIVORA_GATEWAY_PORT;
const char* const kReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Length: 8\r\n"
    "Connection: close\r\n\r\n48151623";

// kAvgIterations makes the library divide the total by the iterations run: 3000 allocations over
// 1000 calls show as 3. The right side of the assignment is evaluated first, so the map entry
// created for the counter is not part of the figure.
void CountAllocations(benchmark::State& state, const bench::CountedScope& scope) {
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(scope.Allocations()), benchmark::Counter::kAvgIterations);
}

void BM_SendSMS(benchmark::State& state) {
  bench::MivoraCall call;
  // Begun after the call object is built, so its two input texts are not counted; the other
  // benchmarks likewise prepare their URL, handle or request head before the scope.
  const bench::CountedScope scope;
  for (auto _ : state) {
    if (call.Send() != 1) {
      state.SkipWithError("SendSMS did not succeed");
      break;
    }
  }
  CountAllocations(state, scope);
  // Comes after CountAllocations because Outcome builds a string, which may allocate.
  if (call.Outcome() != u"48151623") state.SkipWithError("unexpected outcome text");
}

void BM_LibcurlFresh(benchmark::State& state) {
  const std::string url = bench::RequestUrl(kPort);
  const bench::CountedScope scope;
  for (auto _ : state) {
    if (bench::CurlGet(url) != "48151623") {
      state.SkipWithError("libcurl: unexpected body");
      break;
    }
  }
  CountAllocations(state, scope);
}

void BM_LibcurlReused(benchmark::State& state) {
  // The handle is created and configured once, outside both the timing and the count, which is the
  // difference from BM_LibcurlFresh.
  bench::CurlReused curl(bench::RequestUrl(kPort));
  const bench::CountedScope scope;
  for (auto _ : state) {
    if (bench::CurlReusedGet(curl) != "48151623") {
      state.SkipWithError("libcurl: unexpected body");
      break;
    }
  }
  CountAllocations(state, scope);
}

void BM_RawSocket(benchmark::State& state) {
  const std::string head = bench::RequestHead();
  const std::size_t replySize = std::string_view(kReply).size();
  const bench::CountedScope scope;
  for (auto _ : state) {
    if (bench::RawGet(kPort, head, replySize).size() != replySize) {
      state.SkipWithError("raw socket: short reply");
      break;
    }
  }
  CountAllocations(state, scope);
}

void BM_RawSocketAndFile(benchmark::State& state) {
  const std::string head = bench::RequestHead();
  const std::size_t replySize = std::string_view(kReply).size();
  const bench::CountedScope scope;
  for (auto _ : state) {
    // Differs from BM_RawSocket only by the read of Mivora.ini before each request, so the gap
    // between the two is the cost of that read.
    if (bench::RawFileGet(kPort, head, replySize).size() != replySize) {
      state.SkipWithError("raw socket: short reply");
      break;
    }
  }
  CountAllocations(state, scope);
}

BENCHMARK(BM_SendSMS)->UseRealTime();
BENCHMARK(BM_LibcurlFresh)->UseRealTime();
BENCHMARK(BM_LibcurlReused)->UseRealTime();
BENCHMARK(BM_RawSocket)->UseRealTime();
BENCHMARK(BM_RawSocketAndFile)->UseRealTime();

// The console shows the aggregates; every repetition's time per call is kept, in
// the order run, for the per-repetition ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.error_occurred) {
        shown.push_back(run);
      } else if (run.run_type == Run::RT_Iteration) {
        // Keyed by the function name alone, so PrintRatios can look the times up by the plain
        // benchmark names. Values are appended in the order run, which is what lets index i of two
        // benchmarks stand for the same repetition.
        times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime() * ToMicros(run.time_unit));
        // With repetitions the single runs are only stored and the console shows the aggregates; a
        // lone run has no aggregates, so it is shown itself.
        if (run.repetitions <= 1) shown.push_back(run);
      } else {
        shown.push_back(run);
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  void PrintRatios() const {
    const auto ours = times_.find("BM_SendSMS");
    // Every ratio has SendSMS on top, so nothing is printed when it was filtered out or failed.
    if (ours == times_.end()) return;
    std::printf("\nper call (median of repetitions, us):");
    // The + 3 drops the "BM_" prefix, so BM_RawSocket prints as RawSocket; each name registered
    // here must keep that prefix.
    for (const auto& [name, times] : times_) std::printf(" %s %.2f", name.c_str() + 3, bench::SpreadOf(times).median);
    std::printf("\nSendSMS / peer, per repetition:\n");
    // This array sets the order of the printed lines; the names must match the benchmark
    // functions, since a peer without recorded times is skipped silently.
    const std::pair<const char*, const char*> peers[] = {
        {"BM_RawSocketAndFile", "raw socket + Mivora.ini read (target <= 1.05)"},
        {"BM_RawSocket", "raw socket"},
        {"BM_LibcurlReused", "libcurl, reused handle, FORBID_REUSE (target <= 0.65)"},
        {"BM_LibcurlFresh", "libcurl, fresh handle per request"},
    };
    for (const auto& [name, label] : peers) {
      const auto theirs = times_.find(name);
      if (theirs == times_.end()) continue;
      // The ratio is taken per repetition and only then summarised, so a disturbance that hits
      // both sides of one repetition largely cancels. Times of 60, 66, 63 against 50, 60, 70 give
      // 1.2, 1.1 and 0.9, so the median is 1.1, whereas the medians 63 / 60 would give 1.05.
      std::printf("  %-55s %s\n", label,
                  bench::Describe(bench::SpreadOf(bench::Ratios(ours->second, theirs->second))).c_str());
    }
  }

 private:
  static double ToMicros(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-3;
      case benchmark::kMicrosecond: return 1.0;
      case benchmark::kMillisecond: return 1e3;
      default: return 1e6;
    }
  }
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Checked before any client is run, so a build aimed at another host stops without sending a
  // request.
  if (!bench::IsLoopbackGateway()) {
    std::fprintf(stderr, "this build talks to %s, not to loopback: use a test build\n", MIVORA_GATEWAY_HOST);
    return 1;
  }
  // Done while the process has no gateway thread yet, because libcurl's global set-up is not
  // thread-safe in every version.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  {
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
