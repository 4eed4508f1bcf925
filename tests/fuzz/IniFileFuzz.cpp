// libFuzzer target: any bytes as the content of Mivora.ini, read the way the
// library reads it: written into a working directory of its own, read back by the
// library's file reader (with its bound on the file's size) and parsed. The reader
// must never crash, and every value it delivers respects its length limit.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixtures/IniLookups.h"
#include "gateway/IniFile.h"
#include "platform/FileSystem.h"

namespace {

// The keys the library reads, in the letter cases a customer writes, and names
// around the edges of the case folding.
constexpr gateway::IniKey kLookups[] = {
    {u"GERAL", u"TIPO"}, {u"LOGIN", u"LOGIN"},   {u"login", u"senha"}, {u"Login", u"From"},
    {u"", u""},          {u"\u00e7", u"\u00c7"}, {u"GERAL", u""},      {u"", u"TIPO"},
};

constexpr const char* kFileName = "Mivora.ini";

// The directory the file is written in; each run steps into it only for the read,
// so the fuzzer's own relative paths still work. Removed when the fuzzer exits.
char g_workPath[] = "/tmp/mivora-fuzz-ini-XXXXXX";
int g_workDir = -1;
int g_ownDir = -1;

void RemoveWorkDir() {
  unlinkat(g_workDir, kFileName, 0);
  rmdir(g_workPath);
}

void WriteIni(const std::uint8_t* data, std::size_t size) {
  const int file = open(kFileName, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (file < 0) std::abort();
  while (size > 0) {
    const ssize_t n = write(file, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  close(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(g_workPath) == nullptr) std::abort();
  g_workDir = open(g_workPath, O_RDONLY | O_DIRECTORY);
  g_ownDir = open(".", O_RDONLY | O_DIRECTORY);
  if (g_workDir < 0 || g_ownDir < 0 || std::atexit(RemoveWorkDir) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (fchdir(g_workDir) != 0) std::abort();
  WriteIni(data, size);
  const platform::WorkingDirectoryFile file(kFileName, gateway::kMaxIniFileBytes);
  if (fchdir(g_ownDir) != 0) std::abort();
  if (!file.present() || !file.readable() || file.content().size() > gateway::kMaxIniFileBytes) std::abort();
  const std::string_view read = file.content();
  const std::string_view bytes = file.truncated() ? gateway::IniWholeLines(read) : read;
  const auto values = gateway::ReadIniValues(bytes, kLookups);
  for (std::size_t i = 0; i < std::size(kLookups); ++i) {
    const auto& value = values[i];
    if (value && value->size() > gateway::kMaxIniValue) std::abort();
    // Looked up alone, a key reads as it does among the others.
    if (gateway::ReadIniValue(bytes, kLookups[i].section, kLookups[i].key) != value) std::abort();
  }
  // The whole lines of any prefix are a prefix that ends where a line ends.
  const std::string_view whole = gateway::IniWholeLines(bytes);
  if (whole.size() > bytes.size() || bytes.substr(0, whole.size()) != whole) std::abort();
  return 0;
}
