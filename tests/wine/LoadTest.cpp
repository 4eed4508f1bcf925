// Many calls in one host process through the real Mivora.dll under Wine, against
// the fake gateway beside it: concurrent calls each get their own outcome, and a
// long run of calls reusing one Retorno keeps the working set flat.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fake_gateway/GatewayControl.h"
#include "wine/MivoraHost.h"

namespace {

constexpr const char* kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

// Calls the export from this thread with the host's own strings; false on any
// surprise (result, outcome text, stack, reference counts).
bool CallOnce(const mivora_char* number, std::u16string_view message, mivora_char** retorno,
              std::u16string_view expected) {
  mivora_char* m = mivora_make_text(message.data(), static_cast<std::int32_t>(message.size()));
  bool balanced = false;
  const std::int32_t result = wine_host::CallChecked(wine_host::Mivora().byName, number, m, retorno, balanced);
  const bool good = result == 1 && balanced && wine_host::TextOf(*retorno) == expected &&
                    mivora_header_of(m)->ref_count == 1 && mivora_header_of(*retorno)->ref_count == 1;
  mivora_free_text(m);
  return good;
}

}  // namespace

TEST(LoadThroughDll, SixtyFourThreadsEachGetTheirOwnOutcomes) {
  constexpr int kThreads = 64;
  constexpr int kCalls = 100;
  fake_gateway::GatewayControl gateway(fake_gateway::GatewayControl::PortFromEnvironment());
  gateway.Clear();
  gateway.SetDefault(fake_gateway::Script().Echo());  // each reply is the query of its own request
  const wine_host::ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", kIni);

  std::vector<int> wrong(kThreads, 0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      char number[16];
      std::snprintf(number, sizeof number, "119%07d", t);
      mivora_char* n = mivora_make_textz(Ascii(number).c_str());
      mivora_char* retorno = nullptr;
      while (!go) std::this_thread::yield();
      for (int c = 0; c < kCalls; ++c) {
        const std::string text = "fio " + std::to_string(t) + " chamada " + std::to_string(c);
        std::string plus = text;
        for (char& ch : plus) ch = ch == ' ' ? '+' : ch;
        const std::string query = "usuario=loja1&senha=segredo&de=Loja&para=" + std::string(number) + "&texto=" + plus;
        if (!CallOnce(n, Ascii(text), &retorno, Ascii(query))) ++wrong[t];
      }
      mivora_free_text(n);
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(gateway.Requests().size(), static_cast<std::size_t>(kThreads * kCalls));
  gateway.Clear();
  gateway.SetDefault(fake_gateway::Script::Http("599 No script", ""));
}

TEST(LoadThroughDll, ManyCallsReusingRetornoKeepTheWorkingSetFlat) {
  constexpr int kCalls = MIVORA_WINE_LOAD_CALLS;
  constexpr int kWarmUp = kCalls / 10;
  constexpr std::size_t kMaxGrowth = 4u << 20;  // a leak of a few bytes per call would be a multiple of this
  fake_gateway::GatewayControl gateway(fake_gateway::GatewayControl::PortFromEnvironment());
  gateway.Clear();
  gateway.SetDefault(fake_gateway::Script::Http("200 OK", "48151623"));
  const wine_host::ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", kIni);

  mivora_char* n = mivora_make_textz(u"1198765432");
  mivora_char* retorno = nullptr;
  std::size_t afterWarmUp = 0;
  int wrong = 0;
  for (int i = 1; i <= kCalls; ++i) {
    if (!CallOnce(n, u"Pedido 4711 enviado hoje", &retorno, u"48151623")) ++wrong;
    if (i % 1000 == 0) gateway.Clear();  // the gateway's own records of the requests
    if (i == kWarmUp) afterWarmUp = WorkingSet();
  }
  const std::size_t atEnd = WorkingSet();
  std::printf("  working set: %zu KiB after %d calls, %zu KiB after %d calls\n", afterWarmUp / 1024, kWarmUp,
              atEnd / 1024, kCalls);
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(atEnd, afterWarmUp + kMaxGrowth);
  mivora_free_text(n);
  gateway.SetDefault(fake_gateway::Script::Http("599 No script", ""));
}
