// Many calls in one host process against the fake gateway, natively: concurrent
// calls each get their own outcome, and a long run of calls reusing one Retorno
// keeps resident memory flat.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "boundary/OutcomeTexts.h"
#include "boundary/SendSMS.h"
#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/NativeHarness.h"
#include "mivora.h"
#include "text/Charsets.h"

namespace {

// Its login, password and sender come back in Query's expected text, so a change here needs the
// same change there.
constexpr const char* kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";

// The echo gateway answers each request with its own query, so each outcome names its call.
std::u16string Query(const std::string& number, const std::string& text) {
  // Expects text in its form-encoded shape, with "+" for blanks; nothing is encoded here.
  return text::DecodeLatin1("usuario=loja1&senha=segredo&de=Loja&para=" + number + "&texto=" + text);
}

// The second number in statm is the resident set in pages, hence the page size: 1000 pages of 4096
// bytes are 4,096,000. If the file can't be read the result is 0.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A peak of 0 from the harness stands for a sanitizer build, where the memory test skips itself.
bool Sanitized() { return native_host::PeakResidentBytes() == 0; }

}  // namespace

TEST(Load, SixtyFourThreadsEachGetTheirOwnOutcomes) {
  constexpr int kThreads = 64;
  constexpr int kCalls = 100;
  fake_gateway::FakeGateway gateway(MIVORA_GATEWAY_PORT);
  gateway.SetDefault(fake_gateway::Script().Echo());
  const native_host::ScopedWorkDir dir;
  std::ofstream("Mivora.ini", std::ios::binary) << kIni;
  // A baseline, so that texts still held from earlier tests don't disturb the count at the end.
  const std::size_t textsBefore = boundary::OutcomeTextsHeld();

  // One slot per thread, sized before any starts and read after the joins, so the counts need no
  // lock.
  std::vector<int> wrong(kThreads, 0);
  // Holds the threads back until all exist; otherwise the first could be done before the last is
  // created, and fewer calls would overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; the rest outlives the threads, which are
    // joined below.
    threads.emplace_back([&, t] {
      char number[16];
      // Distinct for each thread and always ten digits: t = 5 gives 1190000005.
      std::snprintf(number, sizeof number, "119%07d", t);
      const std::u16string numberText = text::DecodeLatin1(number);
      mivora_char* n = mivora_make_text(numberText.data(), static_cast<std::int32_t>(numberText.size()));
      mivora_char* retorno = nullptr;
      while (!go) std::this_thread::yield();
      for (int c = 0; c < kCalls; ++c) {
        const std::string text = "fio " + std::to_string(t) + " chamada " + std::to_string(c);
        const std::u16string message = text::DecodeLatin1(text);
        mivora_char* m = mivora_make_text(message.data(), static_cast<std::int32_t>(message.size()));
        const std::int32_t result = boundary::SendSMS(n, m, &retorno);
        // Copied out now, as the next call puts a new text in retorno.
        const std::u16string outcome(retorno, static_cast<std::size_t>(mivora_text_length(retorno)));
        std::string plus = text;
        for (char& ch : plus) ch = ch == ' ' ? '+' : ch;
        // An outcome meant for another thread or call would differ in number or text. The count of
        // 1 shows that SendSMS kept no reference to the message.
        if (result != 1 || outcome != Query(number, plus) || mivora_header_of(m)->ref_count != 1) ++wrong[t];
        mivora_free_text(m);
      }
      mivora_free_text(n);
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(gateway.Requests().size(), static_cast<std::size_t>(kThreads * kCalls));
  // Each thread's Retorno holds its last outcome; every earlier one was given back.
  EXPECT_EQ(boundary::OutcomeTextsHeld(), textsBefore + kThreads);
}

// Compares resident memory after a tenth of the calls with that at the end, so that one-time
// allocations fall before the first measurement.
TEST(Load, ManyCallsReusingRetornoKeepMemoryFlat) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' allocator holds freed memory; leaks are theirs to find";
  constexpr int kCalls = MIVORA_LOAD_CALLS;
  constexpr int kWarmUp = kCalls / 10;
  // Generous: a leak of even a few bytes per call would be a multiple of this.
  constexpr std::size_t kMaxGrowth = 4u << 20;
  fake_gateway::FakeGateway gateway(MIVORA_GATEWAY_PORT);
  gateway.SetDefault(fake_gateway::Script::Http("200 OK", "48151623"));
  const native_host::ScopedWorkDir dir;
  std::ofstream("Mivora.ini", std::ios::binary) << kIni;

  mivora_char* n = mivora_make_textz(u"1198765432");
  mivora_char* m = mivora_make_textz(u"Pedido 4711 enviado hoje");
  mivora_char* retorno = nullptr;
  const std::size_t textsBefore = boundary::OutcomeTextsHeld();
  std::size_t afterWarmUp = 0;
  int wrong = 0;
  for (int i = 1; i <= kCalls; ++i) {
    if (boundary::SendSMS(n, m, &retorno) != 1) ++wrong;
    // The gateway runs in this same process, so its growing records would count as growth of the
    // library.
    if (i % 1000 == 0) gateway.Clear();  // the gateway's own records of the requests
    if (i == kWarmUp) afterWarmUp = ResidentBytes();
  }
  const std::size_t atEnd = ResidentBytes();
  std::printf("  resident memory: %zu KiB after %d calls, %zu KiB after %d calls\n", afterWarmUp / 1024, kWarmUp,
              atEnd / 1024, kCalls);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(std::u16string(retorno, static_cast<std::size_t>(mivora_text_length(retorno))), u"48151623");
  EXPECT_EQ(boundary::OutcomeTextsHeld(), textsBefore + 1);
  // With 1,000,000 calls, for example, 900,000 follow the warm-up, and 5 bytes lost in each make
  // 4,500,000, above the 4,194,304 allowed.
  EXPECT_LT(atEnd, afterWarmUp + kMaxGrowth);
  mivora_free_text(n);
  mivora_free_text(m);
}
