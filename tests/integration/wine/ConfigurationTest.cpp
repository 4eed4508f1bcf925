// Mivora.ini as a host sees it through the real DLL: every call with a valid number
// reads the file of the working directory and stops with its message when the file
// is missing or unusable. An accepted configuration lets the call through to the
// gateway exchange, whose outcome carries the prefix "regSMS.Mivora: ".
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "cases/ConfigurationCases.h"
#include "fixtures/Fixtures.h"
#include "harness/wine/MivoraHost.h"

using namespace wine_host;
using fixtures::Account;
using fixtures::kNumber;

namespace {

const std::u16string kLetThrough;  // the configuration let the call through
const std::string kValidAccount = Account("TALVIREN", "usuario", "segredo", "Loja");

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

// The shared table of files (cases/ConfigurationCases.h), also run on LeConfiguracao alone.
TEST_F(Configuration, OutcomeOfEachFile) {
  for (const cases::ConfigurationCase& c : cases::ConfigurationCases()) {
    SCOPED_TRACE(c.name);
    DeleteFileW((dir.path() + L"\\Mivora.ini").c_str());
    if (c.file) dir.Write(L"Mivora.ini", *c.file);
    ExpectOutcome(Send(kNumber, u"ola"), c.failure.empty() ? kLetThrough : c.failure);
  }
}

TEST_F(Configuration, NoFileOrADirectoryOfThatName) {
  ExpectOutcome(Send(kNumber, u"ola"), fixtures::kNoIniFile);
  ASSERT_TRUE(CreateDirectoryW((dir.path() + L"\\Mivora.ini").c_str(), nullptr));
  ExpectOutcome(Send(kNumber, u"ola"), fixtures::kNoIniFile);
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
  ExpectOutcome(outcome, fixtures::kNoIniFile);
}

TEST_F(Configuration, TheFileIsReadAnewOnEveryCall) {
  dir.Write(L"Mivora.ini", Account("talviren", "u", "s", "f"));
  ExpectOutcome(Send(kNumber, u"ola"), fixtures::kWrongIniType);
  dir.Write(L"Mivora.ini", kValidAccount);
  ExpectOutcome(Send(kNumber, u"ola"), kLetThrough);
  ASSERT_TRUE(DeleteFileW((dir.path() + L"\\Mivora.ini").c_str()));
  ExpectOutcome(Send(kNumber, u"ola"), fixtures::kNoIniFile);
}

TEST_F(Configuration, TheInputChecksComeFirst) {
  // Whatever the file, a bad number or text decides; without a file as well.
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "valid file" : "no file");
    if (withFile) dir.Write(L"Mivora.ini", kValidAccount);
    ExpectOutcome(Send(u"123", u"ola"), fixtures::kInvalidNumber);
    ExpectOutcome(Send(kNumber, std::u16string(161, u'a')), fixtures::kMessageTooLong);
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
