// A Mivora.ini past the size limit through the real DLL: it is read as far as its
// last whole line within the first MiB, so an account at its top still sends.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "gateway/IniFile.h"
#include "harness/wine/MivoraHost.h"

using namespace wine_host;

namespace {

constexpr std::size_t kLimit = gateway::kMaxIniFileBytes;
const std::string kAccount = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=usuario\r\nSENHA=segredo\r\nFROM=Loja\r\n";

std::string Comments(std::size_t bytes) {
  const std::string line = "; " + std::string(60, 'c') + "\r\n";
  std::string text;
  while (text.size() < bytes) text += line;
  return text;
}

}  // namespace

TEST(ConfigurationLimit, ReadUpToTheLastWholeLineWithinTheFirstMiB) {
  const ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", kAccount + Comments(3 * kLimit));
  const Outcome accepted = Send(u"1198765432", u"ola");
  EXPECT_EQ(Utf8(accepted.text.substr(0, fixtures::kFailurePrefix.size())), Utf8(fixtures::kFailurePrefix))
      << Utf8(accepted.text);

  dir.Write(L"Mivora.ini", Comments(kLimit) + kAccount);
  const Outcome beyond = Send(u"1198765432", u"ola");
  EXPECT_EQ(beyond.result, 0);
  EXPECT_EQ(Utf8(beyond.text), Utf8(fixtures::kInvalidParameters));
}
