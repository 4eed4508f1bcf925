/*
 * Puts a Harness under two kinds of load: many threads at once, then one long run from a single
 * caller. In the first, each thread has its own Caller and number and the gateway echoes the
 * query, so a reply that reaches the wrong call shows as a text mismatch. In the second, memory
 * after a warm-up is compared with memory at the end. Both runs replace the gateway's default
 * script and put the 599 reply back when they finish, because the default outlives the run.
 */
#include "cases/LoadCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fake_gateway/Script.h"
#include "fixtures/Fixtures.h"
#include "text/Charsets.h"

namespace cases {
namespace {

using fake_gateway::Script;

std::u16string Text(std::string_view ascii) { return text::DecodeLatin1(ascii); }

std::string Shown(const Outcome& outcome) {
  return std::to_string(outcome.result) + " \"" + text::EncodeUtf8(outcome.text) + "\"";
}

// What one thread saw: how many calls went wrong, the first of them, and its slowest call.
struct Tally {
  int wrong = 0;
  std::string first;
  std::chrono::steady_clock::duration slowest{};
  int slowestCall = 0;
};

}  // namespace

void CheckConcurrentCallers(Harness& harness, int threads, int calls) {
  harness.WriteIni(fixtures::kIni);
  harness.Gateway().Clear();
  harness.Gateway().SetDefault(Script().Echo());  // each reply is the query of its own request

  // Sized before the first thread starts and never resized, so each worker can keep a reference to
  // its own element without a lock.
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  std::vector<std::string> numbers;
  std::vector<std::unique_ptr<Caller>> callers;
  for (int t = 0; t < threads; ++t) {
    char number[16];
    // Thread 12 gets 1190000012: ten digits and the terminator, well within the 16 bytes.
    std::snprintf(number, sizeof number, "119%07d", t);
    numbers.emplace_back(number);
    callers.push_back(harness.NewCaller(Text(number)));
  }
  // Workers spin on this flag until all of them exist; otherwise the first could finish before the
  // last had started and the calls would hardly overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is copied because the loop goes on changing it; the rest may be captured by reference
    // since the join comes before any of it is destroyed.
    workers.emplace_back([&, t] {
      const std::size_t at = static_cast<std::size_t>(t);
      Tally& tally = tallies[at];
      while (!go) std::this_thread::yield();
      for (int c = 0; c < calls; ++c) {
        // Unique per thread and call: thread 3, call 7 sends "fio 3 chamada 7" and must get back a
        // query ending in texto=fio+3+chamada+7.
        const std::string text = "fio " + std::to_string(t) + " chamada " + std::to_string(c);
        std::string plus = text;
        for (char& ch : plus) ch = ch == ' ' ? '+' : ch;
        const std::string query = "usuario=loja1&senha=segredo&de=Loja&para=" + numbers[at] + "&texto=" + plus;
        bool sound = true;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = callers[at]->Call(Text(text), sound);
        const auto took = std::chrono::steady_clock::now() - start;
        if (took > tally.slowest) {
          tally.slowest = took;
          tally.slowestCall = c;
        }
        if (outcome.result == 1 && outcome.text == Text(query) && sound) continue;
        if (tally.wrong++ == 0) {
          tally.first = "call " + std::to_string(c) + ": " + Shown(outcome) + (sound ? "" : ", host side unsound");
        }
      }
    });
  }
  go = true;
  for (std::thread& worker : workers) worker.join();
  // Only after the join, since the workers index this vector.
  callers.clear();

  std::size_t slowest = 0;
  for (int t = 0; t < threads; ++t) {
    const Tally& tally = tallies[static_cast<std::size_t>(t)];
    EXPECT_EQ(tally.wrong, 0) << "thread " << t << ", first wrong " << tally.first;
    if (tally.slowest > tallies[slowest].slowest) slowest = static_cast<std::size_t>(t);
  }
  // How far the slowest call stayed from the read timeout, for whoever reads the log.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tallies[slowest].slowest).count();
  std::printf("  %d x %d calls, the slowest took %lld ms (thread %zu, call %d)\n", threads, calls,
              static_cast<long long>(ms), slowest, tallies[slowest].slowestCall);
  // A repeated request would show here even when each outcome looks right.
  EXPECT_EQ(harness.Gateway().Requests().size(), static_cast<std::size_t>(threads * calls));
  harness.Gateway().Clear();
  harness.Gateway().SetDefault(Script::Http("599 No script", ""));
}

void CheckMemoryStaysFlat(Harness& harness, int calls) {
  if (harness.MemoryInUse() == 0) GTEST_SKIP() << "memory is not measured here";
  // Needs at least 10 calls: with fewer, warmUp is 0, a value i never has, and no warm-up figure
  // is taken.
  const int warmUp = calls / 10;
  harness.WriteIni(fixtures::kIni);
  harness.Gateway().Clear();
  harness.Gateway().SetDefault(Script::Http("200 OK", "48151623"));

  const std::unique_ptr<Caller> caller = harness.NewCaller(fixtures::kNumber);
  std::size_t afterWarmUp = 0;
  int wrong = 0;
  Outcome last;
  for (int i = 1; i <= calls; ++i) {
    bool sound = true;
    last = caller->Call(u"Pedido 4711 enviado hoje", sound);
    if (last.result != 1 || last.text != u"48151623" || !sound) ++wrong;
    // Clear leaves the default script in place, as the calls after it still expect 48151623.
    if (i % 1000 == 0) harness.Gateway().Clear();  // the gateway's own records of the requests
    if (i == warmUp) afterWarmUp = harness.MemoryInUse();
  }
  const std::size_t atEnd = harness.MemoryInUse();
  std::printf("  memory in use: %zu KiB after %d calls, %zu KiB after %d calls\n", afterWarmUp / 1024, warmUp,
              atEnd / 1024, calls);
  EXPECT_EQ(wrong, 0) << "the last outcome: " << Shown(last);
  // Adding the allowance instead of subtracting the two sizes keeps unsigned arithmetic from
  // wrapping when memory shrank after the warm-up.
  EXPECT_LT(atEnd, afterWarmUp + kMaxLoadGrowthBytes);
  harness.Gateway().SetDefault(Script::Http("599 No script", ""));
}

}  // namespace cases
