// LeConfiguracao on real files in a working directory of its own: the outcome, the
// ComErro flag and the account values that reach the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/Fixtures.h"
#include "gateway/Configuration.h"
#include "gateway/regSMS.h"
#include "harness/native/ScopedWorkDir.h"

using fixtures::Account;
using gateway::regSMS;
namespace fs = std::filesystem;

namespace {

const std::u16string kNoIniFileText = u"Arquivo Mivora.ini não existe.";
const std::u16string kWrongTypeText = u"Tipo de arquivo INI inválido.";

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
    Result result{false, {}, u"antes"};
    result.record.ComErro = true;  // the reading starts by clearing it
    result.ok = gateway::LeConfiguracao(result.record, result.retorno);
    return result;
  }

  const native_host::ScopedWorkDir workDir_;
  const fs::path& dir_ = workDir_.path();
};

}  // namespace

TEST_F(LeConfiguracao, FailuresEndWithTheirMessage) {
  const struct {
    const char* name;
    std::string file;  // empty: no file
    std::u16string message;
  } cases[] = {
      {"no file", "", kNoIniFileText},
      {"without [GERAL]", "[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n", fixtures::kInvalidParameters},
      {"without TIPO", "[GERAL]\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n", fixtures::kInvalidParameters},
      {"without LOGIN", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nSENHA=s\r\nFROM=f\r\n", fixtures::kInvalidParameters},
      {"without SENHA", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nFROM=f\r\n", fixtures::kInvalidParameters},
      {"without FROM", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\n", fixtures::kInvalidParameters},
      {"SENHA without \"=\"", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA\r\nFROM=f\r\n",
       fixtures::kInvalidParameters},
      {"empty file", "\xEF\xBB\xBF", fixtures::kInvalidParameters},
      {"type in lower case", Account("talviren", "u", "s", "f"), kWrongTypeText},
      {"another type", Account("TALVIREN2", "u", "s", "f"), kWrongTypeText},
      {"a missing key is found before a wrong type", "[GERAL]\r\nTIPO=x\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\n",
       fixtures::kInvalidParameters},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "Mivora.ini");
    if (!c.file.empty()) Write(c.file);
    const Result result = Read();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.record.ComErro);
    EXPECT_EQ(result.retorno, c.message);
  }
}

TEST_F(LeConfiguracao, ADirectoryNamedMivoraIniIsNoFile) {
  fs::create_directory(dir_ / "Mivora.ini");
  const Result result = Read();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.retorno, kNoIniFileText);
}

TEST_F(LeConfiguracao, ValuesReachTheRecordAsRead) {
  const struct {
    const char* name;
    std::string file;
    std::u16string login, senha, from;
  } cases[] = {
      {"plain", Account("TALVIREN", "usuario", "segredo", "Loja"), u"usuario", u"segredo", u"Loja"},
      {"type in blanks and tabs, empty SENHA", Account(" \t TALVIREN\t ", "u", "", "f"), u"u", u"", u"f"},
      // The reader keeps what is inside quotes; the type test trims it, the account values stay as read.
      {"quoted blanks", Account("\"\t TALVIREN \x01\"", "\" usu\xC3\xA1rio \"", "' a b '", "\"\""), u" usuário ",
       u" a b ", u""},
      {"values that contain erro", Account("TALVIREN", "ferro", "erro", "Terror"), u"ferro", u"erro", u"Terror"},
      {"erro across two values", Account("TALVIREN", "usuer", "rota", "f"), u"usuer", u"rota", u"f"},
      {"names in any letter case", "[geral]\ntipo=TALVIREN\n[login]\nLogin=u\nsenha=s\nfrom=f\n", u"u", u"s", u"f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    const Result result = Read();
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.record.ComErro);
    EXPECT_EQ(result.record.Login, c.login);
    EXPECT_EQ(result.record.Senha, c.senha);
    EXPECT_EQ(result.record.From, c.from);
  }
}

TEST_F(LeConfiguracao, ALongValueIsCutTo2047Units) {
  std::string letters;
  for (int i = 0; i < 3000; ++i) letters += static_cast<char>('a' + i % 26);
  Write(Account("TALVIREN", letters, "s", letters.substr(0, 2047)));
  const Result result = Read();
  ASSERT_TRUE(result.ok);
  const std::u16string first2047(letters.begin(), letters.begin() + 2047);
  EXPECT_EQ(result.record.Login, first2047);
  EXPECT_EQ(result.record.From, first2047);
}

TEST_F(LeConfiguracao, TheFileIsReadAnewOnEveryCall) {
  Write(Account("talviren", "u", "s", "f"));
  EXPECT_EQ(Read().retorno, kWrongTypeText);
  Write(Account("TALVIREN", "outro", "s", "f"));
  EXPECT_EQ(Read().record.Login, u"outro");
  fs::remove(dir_ / "Mivora.ini");
  EXPECT_EQ(Read().retorno, kNoIniFileText);
}
