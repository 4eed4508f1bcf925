// A host that starts every call from an empty Retorno gives each outcome up with
// mivora_release_outcome (an atomic decrement); the library's later calls free
// what was given up, never a text someone still holds, never foreign storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "boundary/OutcomeTexts.h"
#include "boundary/SendSMS.h"
#include "fake_gateway/FakeGateway.h"
#include "fixtures/Fixtures.h"
#include "fixtures/OutcomeTextsHeld.h"
#include "harness/native/NativeHarness.h"
#include "mivora.h"

using boundary::AssignRetorno;
using boundary::OutcomeTextsHeld;

namespace {

// The most texts the library may hold while the host keeps `kept` of them: each call
// adds one and checks eight, so those released and not yet freed stay near a sixth
// of the kept ones plus a handful, whatever the number of calls.
constexpr std::size_t MostHeld(std::size_t kept) { return kept + kept / 5 + 8; }

std::u16string TextOf(const mivora_char* text) {
  return std::u16string(text, static_cast<std::size_t>(mivora_text_length(text)));
}

// Resident memory now (not the peak, which earlier tests may have set).
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::u16string Numbered(int i) {
  const std::string text = "outcome " + std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

// Texts released by earlier tests are freed here first, so that counts compare
// exactly; the last text made stays out, held, like any host's last outcome.
class OutcomeRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    Settle();
    baseline_ = OutcomeTextsHeld();
  }
  void TearDown() override { Settle(); }

  static void Settle() {
    static char16_t* leftover = nullptr;  // passed back each time: each call frees the one before
    for (std::size_t i = 0, n = OutcomeTextsHeld(); i <= n; ++i) AssignRetorno(&leftover, u"settle");
  }

  std::size_t baseline_ = 0;
};

}  // namespace

TEST_F(OutcomeRelease, ReleasedOutcomesAreFreedByLaterCalls) {
  int wrong = 0;
  for (int i = 0; i < 10000; ++i) {
    char16_t* retorno = nullptr;
    AssignRetorno(&retorno, Numbered(i));
    if (TextOf(retorno) != Numbered(i) || mivora_header_of(retorno)->ref_count != 1) ++wrong;
    mivora_release_outcome(&retorno);
    if (retorno != nullptr) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(OutcomeTextsHeld(), MostHeld(baseline_));
}

TEST_F(OutcomeRelease, TextsStillHeldAreNeverFreedAndReleasedOnesStayBounded) {
  constexpr int kKept = 1000;
  std::vector<char16_t*> kept(kKept, nullptr);
  char16_t* twice = nullptr;  // the host took a second reference, then gave one up
  AssignRetorno(&twice, u"held twice");
  std::atomic_ref<std::int32_t>(mivora_header_of(twice)->ref_count).fetch_add(1);
  char16_t* one = twice;
  mivora_release_outcome(&one);
  for (int k = 0; k < kKept; ++k) AssignRetorno(&kept[static_cast<std::size_t>(k)], Numbered(k));
  // Long enough for the sweep to go round many times: the worst case, a steady one.
  for (int i = 0; i < 20 * kKept; ++i) {
    char16_t* retorno = nullptr;
    AssignRetorno(&retorno, u"released");
    mivora_release_outcome(&retorno);
  }
  // Reading them after all those sweeps: a freed one would show here (and to ASan).
  int damaged = 0;
  for (int k = 0; k < kKept; ++k) {
    const char16_t* text = kept[static_cast<std::size_t>(k)];
    if (TextOf(text) != Numbered(k) || mivora_header_of(text)->ref_count != 1) ++damaged;
  }
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(TextOf(twice), u"held twice");
  EXPECT_EQ(mivora_header_of(twice)->ref_count, 1);
  const std::size_t whileKept = OutcomeTextsHeld();
  EXPECT_GE(whileKept, baseline_ + kKept + 1);
  EXPECT_LE(whileKept, MostHeld(baseline_ + kKept + 1));

  // Given up later, they go too.
  for (char16_t*& text : kept) mivora_release_outcome(&text);
  mivora_release_outcome(&twice);
  for (int i = 0; i < kKept; ++i) {
    char16_t* retorno = nullptr;
    AssignRetorno(&retorno, u"later");
    mivora_release_outcome(&retorno);
  }
  EXPECT_LE(OutcomeTextsHeld(), MostHeld(baseline_));
}

TEST_F(OutcomeRelease, OutcomesReleasedOnOneThreadAreFreedOnOthers) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 2000;
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int c = 0; c < kCalls; ++c) {
        char16_t* retorno = nullptr;
        AssignRetorno(&retorno, Numbered(t * kCalls + c));
        if (TextOf(retorno) != Numbered(t * kCalls + c)) ++wrong[static_cast<std::size_t>(t)];
        mivora_release_outcome(&retorno);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
  // The last few released ones are left for the next calls, made here on this thread.
  for (int i = 0; i < kThreads; ++i) {
    char16_t* retorno = nullptr;
    AssignRetorno(&retorno, u"main thread");
    mivora_release_outcome(&retorno);
  }
  EXPECT_LE(OutcomeTextsHeld(), MostHeld(baseline_));
}

TEST_F(OutcomeRelease, ForeignTextsInRetornoLoseOnlyAReferenceSomeoneElseHolds) {
  const struct { std::int32_t count, after; } cases[] = {{3, 2}, {2, 1}, {1, 1}, {-1, -1}, {0, 0}};
  for (const auto& c : cases) {
    mivora_char* foreign = static_cast<mivora_char*>(mivora_make_raw(u"host", 4, 2, 1200, c.count));
    char16_t* retorno = foreign;
    AssignRetorno(&retorno, u"outcome");
    EXPECT_NE(retorno, foreign);
    EXPECT_EQ(mivora_header_of(foreign)->ref_count, c.after) << "count " << c.count;
    EXPECT_EQ(TextOf(foreign), u"host");
    mivora_release_outcome(&retorno);
    // Even when a sweep passes over it: the library never frees storage it did not make.
    for (int i = 0; i < 16; ++i) {
      char16_t* other = nullptr;
      AssignRetorno(&other, u"other");
      mivora_release_outcome(&other);
    }
    EXPECT_EQ(TextOf(foreign), u"host");
    mivora_free_text(foreign);
  }
}

TEST_F(OutcomeRelease, ReleasingAConstantLeavesIt) {
  mivora_char* constant = static_cast<mivora_char*>(mivora_make_raw(u"k", 1, 2, 1200, -1));
  mivora_char* variable = constant;
  mivora_release_outcome(&variable);
  EXPECT_EQ(variable, nullptr);
  EXPECT_EQ(mivora_header_of(constant)->ref_count, -1);
  mivora_free_text(constant);
}

// Whole calls, as a host makes them: every call from an empty Retorno, each outcome
// released once read. The registry stays at a handful of texts (checked in every
// build), and resident memory stays flat (where the allocator is the system's).
TEST_F(OutcomeRelease, WholeCallsFromAnEmptyRetornoKeepMemoryFlat) {
  constexpr int kCalls = MIVORA_RELEASE_LOAD_CALLS;
  constexpr int kWarmUp = kCalls / 10;
  constexpr std::size_t kMaxGrowth = 4u << 20;  // a leak of 126 bytes per call would pass it by 100 000 calls
  fake_gateway::FakeGateway gateway(0);
  gateway.SetDefault(fake_gateway::Script::Http("200 OK", "48151623"));
  const native_host::ScopedWorkDir dir;
  std::ofstream("Mivora.ini", std::ios::binary) << fixtures::ForGateway(fixtures::kIni, gateway.Server());
  mivora_char* n = mivora_make_textz(u"1198765432");
  mivora_char* m = mivora_make_textz(u"Pedido 4711 enviado hoje");
  const bool sanitized = native_host::kSanitized;  // their allocator keeps freed memory
  std::size_t afterWarmUp = 0;
  std::size_t mostHeld = 0;
  int wrong = 0;
  for (int i = 1; i <= kCalls; ++i) {
    mivora_char* retorno = nullptr;
    if (boundary::SendSMS(n, m, &retorno) != 1 || TextOf(retorno) != u"48151623") ++wrong;
    mivora_release_outcome(&retorno);
    mostHeld = std::max(mostHeld, OutcomeTextsHeld());
    if (i % 1000 == 0) gateway.Clear();  // the gateway's own records of the requests
    if (i == kWarmUp) afterWarmUp = ResidentBytes();
  }
  const std::size_t atEnd = ResidentBytes();
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(mostHeld, MostHeld(baseline_));
  if (!sanitized) {
    std::printf("  resident memory: %zu KiB after %d calls, %zu KiB after %d calls\n", afterWarmUp / 1024, kWarmUp,
                atEnd / 1024, kCalls);
    EXPECT_LT(atEnd, afterWarmUp + kMaxGrowth);
  }
  mivora_free_text(n);
  mivora_free_text(m);
}
