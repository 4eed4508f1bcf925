// Mivora.ini as a host sees it through the real DLL: every call with a valid number
// reads the file of the working directory and stops with its message when the file
// is missing or unusable. An accepted configuration lets the call through to the
// gateway exchange, whose outcome carries the prefix "regSMS.Mivora: ".
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "harness/wine/MivoraHost.h"

using namespace wine_host;
using fixtures::Account;
using fixtures::kNumber;

namespace {

const std::u16string kNoIniFileText = u"Arquivo Mivora.ini não existe.";
const std::u16string kWrongTypeText = u"Tipo de arquivo INI inválido.";
const std::u16string kLetThrough;  // the configuration let the call through
const std::string kValidAccount = Account("TALVIREN", "usuario", "segredo", "Loja");

std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += {c, '\0'};
  return bytes;
}

void ExpectOutcome(const Outcome& outcome, const std::u16string& expected) {
  EXPECT_TRUE(outcome.stackBalanced);
  EXPECT_EQ(outcome.result, 0);
  if (expected == kLetThrough) {
    EXPECT_EQ(Utf8(outcome.text.substr(0, fixtures::kFailurePrefix.size())), Utf8(fixtures::kFailurePrefix))
        << Utf8(outcome.text);
  } else {
    EXPECT_EQ(Utf8(outcome.text), Utf8(expected));
  }
}

std::wstring ProgramFolder() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

class Configuration : public ::testing::Test {
 protected:
  ScopedWorkDir dir;
};

}  // namespace

TEST_F(Configuration, OutcomeOfEachFile) {
  const std::string letters3000 = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
  const struct {
    const char* name;
    std::string file;
    std::u16string expected;
  } cases[] = {
      {"valid file", kValidAccount, kLetThrough},
      {"no section GERAL", "[LOGIN]\r\nLOGIN=usuario\r\nSENHA=segredo\r\nFROM=Loja\r\n", fixtures::kInvalidParameters},
      {"TIPO missing", "[GERAL]\r\n[LOGIN]\r\nLOGIN=usuario\r\nSENHA=segredo\r\nFROM=Loja\r\n",
       fixtures::kInvalidParameters},
      {"LOGIN missing", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nSENHA=segredo\r\nFROM=Loja\r\n",
       fixtures::kInvalidParameters},
      {"SENHA missing", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=usuario\r\nFROM=Loja\r\n",
       fixtures::kInvalidParameters},
      {"FROM missing", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=usuario\r\nSENHA=segredo\r\n",
       fixtures::kInvalidParameters},
      {"SENHA without \"=\"", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA\r\nFROM=f\r\n",
       fixtures::kInvalidParameters},
      {"keys in the wrong section", "[GERAL]\r\nTIPO=TALVIREN\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n",
       fixtures::kInvalidParameters},
      {"empty file", "", fixtures::kInvalidParameters},
      {"type in lower case", Account("talviren", "usuario", "segredo", "Loja"), kWrongTypeText},
      {"a missing key is found before a wrong type", "[GERAL]\r\nTIPO=talviren\r\n[LOGIN]\r\nLOGIN=u\r\n",
       fixtures::kInvalidParameters},
      {"type inside blanks and tabs", Account(" \t TALVIREN \t", "usuario", "segredo", "Loja"), kLetThrough},
      {"type inside quoted blanks and tabs", Account("\"\t TALVIREN \"", "usuario", "segredo", "Loja"), kLetThrough},
      {"empty SENHA", Account("TALVIREN", "usuario", "", "Loja"), kLetThrough},
      {"a value of 3000 units", Account("TALVIREN", letters3000, "segredo", "Loja"), kLetThrough},
      {"password containing erro", Account("TALVIREN", "usuario", "ferro123", "Loja"), kLetThrough},
      {"erro across login and password", Account("TALVIREN", "usuer", "rota", "Loja"), kLetThrough},
      {"a value equal to erro", Account("TALVIREN", "usuario", "segredo", "erro"), kLetThrough},
      {"names in any letter case", "[geral]\ntipo=TALVIREN\n[Login]\nlogin=u\nSenha=s\nfrom=f\n", kLetThrough},
      {"UTF-16 file", Utf16Le(kValidAccount), kLetThrough},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(L"Mivora.ini", c.file);
    ExpectOutcome(Send(kNumber, u"ola"), c.expected);
  }
}

TEST_F(Configuration, NoFileOrADirectoryOfThatName) {
  ExpectOutcome(Send(kNumber, u"ola"), kNoIniFileText);
  ASSERT_TRUE(CreateDirectoryW((dir.path() + L"\\Mivora.ini").c_str(), nullptr));
  ExpectOutcome(Send(kNumber, u"ola"), kNoIniFileText);
}

TEST_F(Configuration, OnlyTheWorkingDirectoryIsSearched) {
  // A valid file next to the DLL and the program does not count.
  const std::wstring besideDll = ProgramFolder() + L"Mivora.ini";
  ASSERT_EQ(GetFileAttributesW(besideDll.c_str()), INVALID_FILE_ATTRIBUTES) << "left over from another run";
  HANDLE file = CreateFileW(besideDll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, kValidAccount.data(), static_cast<DWORD>(kValidAccount.size()), &written, nullptr);
  CloseHandle(file);
  const Outcome outcome = Send(kNumber, u"ola");
  DeleteFileW(besideDll.c_str());
  ExpectOutcome(outcome, kNoIniFileText);
}

TEST_F(Configuration, TheFileIsReadAnewOnEveryCall) {
  dir.Write(L"Mivora.ini", Account("talviren", "u", "s", "f"));
  ExpectOutcome(Send(kNumber, u"ola"), kWrongTypeText);
  dir.Write(L"Mivora.ini", kValidAccount);
  ExpectOutcome(Send(kNumber, u"ola"), kLetThrough);
  ASSERT_TRUE(DeleteFileW((dir.path() + L"\\Mivora.ini").c_str()));
  ExpectOutcome(Send(kNumber, u"ola"), kNoIniFileText);
}

TEST_F(Configuration, TheInputChecksComeFirst) {
  // Whatever the file, a bad number or text decides; without a file as well.
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "valid file" : "no file");
    if (withFile) dir.Write(L"Mivora.ini", kValidAccount);
    ExpectOutcome(Send(u"123", u"ola"), u"Número do celular inválido.");
    ExpectOutcome(Send(kNumber, std::u16string(161, u'a')), u"Mensagem extensa. Máximo de 160 caracteres.");
  }
}

TEST_F(Configuration, AFileHeldWithoutSharingIsPresent) {
  // Another holder opened it with no sharing: the file is there but cannot be read,
  // which the library reports like a file without keys, not like a missing file.
  // Under Wine the attribute query itself succeeds on such a file, so this does not
  // reach the directory-listing fallback that Windows needs for some locked files.
  dir.Write(L"Mivora.ini", kValidAccount);
  HANDLE held = CreateFileW((dir.path() + L"\\Mivora.ini").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Outcome outcome = Send(kNumber, u"ola");
  CloseHandle(held);
  ExpectOutcome(outcome, fixtures::kInvalidParameters);
  ExpectOutcome(Send(kNumber, u"ola"), kLetThrough);  // released: read as usual
}
