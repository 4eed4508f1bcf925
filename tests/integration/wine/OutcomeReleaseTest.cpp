// Through the real Mivora.dll under Wine: a host that starts every call from an
// empty Retorno and releases each outcome with mivora_release_outcome keeps its
// working set flat; a foreign text in Retorno loses only a reference another
// holder keeps.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>  // needs windows.h first

#include <cstdio>

#include "fake_gateway/GatewayControl.h"
#include "fixtures/Fixtures.h"
#include "harness/wine/MivoraHost.h"

namespace {

constexpr const char* kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";

std::size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

}  // namespace

TEST(OutcomeReleaseThroughDll, EmptyRetornoEachCallAndReleaseKeepTheWorkingSetFlat) {
  constexpr int kCalls = MIVORA_WINE_RELEASE_CALLS;
  constexpr int kWarmUp = kCalls / 10;
  constexpr std::size_t kMaxGrowth = 4u << 20;  // a leak of 126 bytes per call passes it by 100 000 calls
  fake_gateway::GatewayControl gateway(fake_gateway::GatewayControl::PortFromEnvironment());
  gateway.Clear();
  gateway.SetDefault(fake_gateway::Script::Http("200 OK", "48151623"));
  const wine_host::ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", fixtures::ForOwnGateway(kIni));

  mivora_char* n = mivora_make_textz(u"1198765432");
  mivora_char* m = mivora_make_textz(u"Pedido 4711 enviado hoje");
  std::size_t afterWarmUp = 0;
  int wrong = 0;
  for (int i = 1; i <= kCalls; ++i) {
    mivora_char* retorno = nullptr;
    bool balanced = false;
    const std::int32_t result = wine_host::CallChecked(wine_host::Mivora().byName, n, m, &retorno, balanced);
    if (result != 1 || !balanced || wine_host::TextOf(retorno) != u"48151623" ||
        mivora_header_of(retorno)->ref_count != 1) {
      ++wrong;
    }
    mivora_release_outcome(&retorno);
    if (i % 1000 == 0) gateway.Clear();  // the gateway's own records of the requests
    if (i == kWarmUp) afterWarmUp = WorkingSet();
  }
  const std::size_t atEnd = WorkingSet();
  std::printf("  working set: %zu KiB after %d calls, %zu KiB after %d calls\n", afterWarmUp / 1024, kWarmUp,
              atEnd / 1024, kCalls);
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(atEnd, afterWarmUp + kMaxGrowth);
  mivora_free_text(n);
  mivora_free_text(m);
  gateway.SetDefault(fake_gateway::Script::Http("599 No script", ""));
}

TEST(OutcomeReleaseThroughDll, ForeignTextInRetornoLosesOnlyAReferenceAnotherHolderKeeps) {
  const wine_host::ScopedWorkDir dir;  // no Mivora.ini: the call ends before the network
  const struct { std::int32_t count, after; } cases[] = {{2, 1}, {5, 4}, {1, 1}, {-1, -1}};
  mivora_char* number = mivora_make_textz(u"1198765432");
  for (const auto& c : cases) {
    mivora_char* foreign = static_cast<mivora_char*>(mivora_make_raw(u"host", 4, 2, 1200, c.count));
    mivora_char* retorno = foreign;
    bool balanced = false;
    EXPECT_EQ(wine_host::CallChecked(wine_host::Mivora().byName, number, nullptr, &retorno, balanced), 0);
    EXPECT_TRUE(balanced);
    EXPECT_NE(retorno, foreign);
    EXPECT_EQ(wine_host::Utf8(wine_host::TextOf(retorno)), "Arquivo Mivora.ini n\xC3\xA3o existe.");
    EXPECT_EQ(mivora_header_of(foreign)->ref_count, c.after) << "count " << c.count;
    EXPECT_EQ(wine_host::TextOf(foreign), u"host");
    mivora_release_outcome(&retorno);
    mivora_free_text(foreign);  // the host's own storage, freed by the host
  }
  mivora_free_text(number);
}
