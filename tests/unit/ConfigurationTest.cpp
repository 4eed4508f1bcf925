// LeConfiguracao on real files in a working directory of its own: the outcome, the
// ComErro flag and the account values that reach the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cases/ConfigurationCases.h"
#include "fixtures/Fixtures.h"
#include "gateway/Configuration.h"
#include "gateway/regSMS.h"
#include "harness/native/ScopedWorkDir.h"

using fixtures::Account;
using gateway::regSMS;
namespace fs = std::filesystem;

namespace {

// The fixture has the same name as the function it tests, so the call in Read must keep its
// gateway:: prefix; without it the name would mean this class.
class LeConfiguracao : public ::testing::Test {
 protected:
  void Write(std::string_view bytes) const {
    std::ofstream(dir_ / "Mivora.ini", std::ios::binary | std::ios::trunc) << bytes;
  }

  struct Result {
    bool ok;
    regSMS record;
    std::u16string retorno;
  };
  static Result Read() {
    // A text that no outcome uses, to show whether a failure really wrote its message.
    Result result{false, {}, u"antes"};
    result.record.ComErro = true;  // the reading starts by clearing it
    result.ok = gateway::LeConfiguracao(result.record, result.retorno);
    return result;
  }

  // Declared before dir_, because dir_ refers to the path this object owns.
  const native_host::ScopedWorkDir workDir_;
  const fs::path& dir_ = workDir_.path();
};

}  // namespace

// The shared table of files (cases/ConfigurationCases.h), also run through the DLL.
TEST_F(LeConfiguracao, EachFileFailsWithItsMessageOrGivesItsValues) {
  for (const cases::ConfigurationCase& c : cases::ConfigurationCases()) {
    SCOPED_TRACE(c.name);
    // The previous row's file must go, since a row without a file expects to find none.
    fs::remove(dir_ / "Mivora.ini");
    if (c.file) Write(*c.file);
    const Result result = Read();
    if (!c.failure.empty()) {
      EXPECT_FALSE(result.ok);
      EXPECT_TRUE(result.record.ComErro);
      EXPECT_EQ(result.retorno, c.failure);
      // A failed reading promises no account values, so they are not compared.
      continue;
    }
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.record.ComErro);
    EXPECT_EQ(result.record.Login, c.values.login);
    EXPECT_EQ(result.record.Senha, c.values.senha);
    EXPECT_EQ(result.record.From, c.values.from);
  }
}

// The name exists but cannot be read as a file: the message is the one for a missing file.
TEST_F(LeConfiguracao, ADirectoryNamedMivoraIniIsNoFile) {
  fs::create_directory(dir_ / "Mivora.ini");
  const Result result = Read();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.retorno, fixtures::kNoIniFile);
}

TEST_F(LeConfiguracao, ALongValueIsCutTo2047Units) {
  std::string letters;
  // The alphabet repeats, so a cut in the wrong place shows in the last letter: unit 2047 is an
  // "s".
  for (int i = 0; i < 3000; ++i) letters += static_cast<char>('a' + i % 26);
  // The login is 953 letters too long and gets cut; the sender has exactly 2047 and must stay
  // whole. Both therefore end up equal.
  Write(Account("TALVIREN", letters, "s", letters.substr(0, 2047)));
  const Result result = Read();
  ASSERT_TRUE(result.ok);
  const std::u16string first2047(letters.begin(), letters.begin() + 2047);
  EXPECT_EQ(result.record.Login, first2047);
  EXPECT_EQ(result.record.From, first2047);
}

// Three readings in one process see a refused type (its case matters), then the replaced account,
// then no file. A value kept from an earlier call would fail one of them.
TEST_F(LeConfiguracao, TheFileIsReadAnewOnEveryCall) {
  Write(Account("talviren", "u", "s", "f"));
  EXPECT_EQ(Read().retorno, fixtures::kWrongIniType);
  Write(Account("TALVIREN", "outro", "s", "f"));
  EXPECT_EQ(Read().record.Login, u"outro");
  fs::remove(dir_ / "Mivora.ini");
  EXPECT_EQ(Read().retorno, fixtures::kNoIniFile);
}
