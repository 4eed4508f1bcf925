// Many threads calling the real Mivora.dll from a host that, like the usual business
// program, never starts Windows Sockets itself: this program links no socket code and
// its gateway is scripted before it starts (fake_gateway --script echo-gateway.script),
// so the library's own start of Winsock is the only one in the process. The echo
// gateway answers each request with its own query, so every outcome names its call.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Fixtures.h"
#include "harness/wine/MivoraHost.h"

namespace {

constexpr const char* kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// The echo gateway's reply to a call from this number with this text: its query.
std::u16string EchoOf(const std::string& number, std::string text) {
  for (char& ch : text) ch = ch == ' ' ? '+' : ch;
  return Ascii("usuario=loja1&senha=segredo&de=Loja&para=" + number + "&texto=" + text);
}

std::wstring ProgramFolder() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The library loaded for one test and unloaded at its end, as a host that loads it
// on demand does.
class LoadedLibrary {
 public:
  LoadedLibrary() : module_(LoadLibraryW((ProgramFolder() + L"Mivora.dll").c_str())) {
    if (module_ != nullptr) {
      send_ = reinterpret_cast<mivora_send_fn>(reinterpret_cast<void*>(GetProcAddress(module_, "SendSMS")));
    }
  }
  ~LoadedLibrary() { Unload(); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  mivora_send_fn send() const { return send_; }
  // Outcome texts still held in a Retorno are gone after this.
  void Unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    send_ = nullptr;
  }

 private:
  HMODULE module_;
  mivora_send_fn send_ = nullptr;
};

// One call with this thread's own strings; false on any surprise (result, outcome
// text, stack, reference counts). Retorno carries the previous outcome back.
bool SendAndCheck(mivora_send_fn send, const std::string& number, const std::string& text, mivora_char** retorno) {
  const std::u16string n16 = Ascii(number);
  const std::u16string m16 = Ascii(text);
  mivora_char* n = mivora_make_text(n16.data(), static_cast<std::int32_t>(n16.size()));
  mivora_char* m = mivora_make_text(m16.data(), static_cast<std::int32_t>(m16.size()));
  bool balanced = false;
  const std::int32_t result = wine_host::CallChecked(send, n, m, retorno, balanced);
  const bool good = result == 1 && balanced && *retorno != nullptr &&
                    wine_host::TextOf(*retorno) == EchoOf(number, text) && mivora_header_of(n)->ref_count == 1 &&
                    mivora_header_of(m)->ref_count == 1 && mivora_header_of(*retorno)->ref_count == 1;
  if (!good && *retorno != nullptr) {
    std::printf("  %s / %s: %d \"%s\"\n", number.c_str(), text.c_str(), result,
                wine_host::Utf8(wine_host::TextOf(*retorno)).c_str());
  }
  mivora_free_text(n);
  mivora_free_text(m);
  return good;
}

bool ModuleLoaded(const wchar_t* name) { return GetModuleHandleW(name) != nullptr; }

}  // namespace

TEST(BareHostLoad, EightThreadsEachGetTheirOwnOutcomes) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 400;
  ASSERT_FALSE(ModuleLoaded(L"ws2_32.dll")) << "this host must not hold Windows Sockets itself";
  const wine_host::ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", fixtures::ForOwnGateway(kIni));
  LoadedLibrary library;
  ASSERT_NE(library.send(), nullptr);

  std::vector<int> wrong(kThreads, 0);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      char number[16];
      std::snprintf(number, sizeof number, "119%07d", t);
      mivora_char* retorno = nullptr;
      while (!go) std::this_thread::yield();
      for (int c = 0; c < kCalls; ++c) {
        if (!SendAndCheck(library.send(), number, "fio " + std::to_string(t) + " chamada " + std::to_string(c),
                          &retorno)) {
          ++wrong[t];
        }
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t << " of " << kCalls << " calls";

  library.Unload();
  EXPECT_FALSE(ModuleLoaded(L"Mivora.dll")) << "unloading the library must let it go";
}

TEST(BareHostLoad, SendsAgainAfterBeingUnloadedAndLoadedAgain) {
  const wine_host::ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", fixtures::ForOwnGateway(kIni));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("load " + std::to_string(round + 1));
    LoadedLibrary library;
    ASSERT_NE(library.send(), nullptr);
    mivora_char* retorno = nullptr;
    EXPECT_TRUE(SendAndCheck(library.send(), "1198765432", "primeira", &retorno));
    EXPECT_TRUE(SendAndCheck(library.send(), "1198765432", "segunda", &retorno));
    library.Unload();
    EXPECT_FALSE(ModuleLoaded(L"Mivora.dll"));
  }
}
