// The export and the host strings, seen from a 32-bit (or 64-bit) host under Wine.
#include "harness/wine/MivoraHost.h"  // windows.h, which psapi.h needs first

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/Fixtures.h"

using namespace wine_host;
using fixtures::Repeat;

namespace {

// With no Mivora.ini in the working directory, a call that passes both checks ends
// with fixtures::kNoIniFile.

class Boundary : public ::testing::Test {
 protected:
  ScopedWorkDir dir;
};

}  // namespace

// Hosts may import by name or by ordinal, so both must lead to the same address. The decorated
// stdcall name (twelve bytes for three 4-byte arguments) must not be exported, and ordinal 2 must
// find nothing.
TEST(Export, OneFunctionByNameAndOrdinalOne) {
  const Library& lib = Mivora();
  ASSERT_NE(lib.byName, nullptr);
  EXPECT_EQ(lib.byName, lib.byOrdinal);
  EXPECT_EQ(GetProcAddress(lib.module, "_SendSMS@12"), nullptr);
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(2)), nullptr);
}

TEST_F(Boundary, InputChecksInOrder) {
  struct Case {
    const char* name;
    std::u16string number;
    std::u16string message;
    std::int32_t result;
    std::u16string text;
  };
  const Case cases[] = {
      {"9 units", u"119876543", u"oi", 0, fixtures::kInvalidNumber},
      {"10 units", u"1198765432", u"oi", 0, fixtures::kNoIniFile},
      {"11 units", u"11987654321", u"oi", 0, fixtures::kInvalidNumber},
      {"empty number", u"", u"oi", 0, fixtures::kInvalidNumber},
      {"leading space counts", u" 119876543", u"oi", 0, fixtures::kNoIniFile},
      {"ten letters", u"abcdefghij", u"oi", 0, fixtures::kNoIniFile},
      {"160 units", u"1198765432", Repeat(u"a", 160), 0, fixtures::kNoIniFile},
      {"161 units", u"1198765432", Repeat(u"a", 161), 0, fixtures::kMessageTooLong},
      {"150 inside 20 blanks each side", u"1198765432", Repeat(u" ", 20) + Repeat(u"b", 150) + Repeat(u"\t", 20), 0,
       fixtures::kNoIniFile},
      {"80 surrogate pairs = 160 units", u"1198765432", Repeat(u"\U0001F600", 80), 0, fixtures::kNoIniFile},
      {"80 pairs and a letter = 161 units", u"1198765432", Repeat(u"\U0001F600", 80) + u"x", 0,
       fixtures::kMessageTooLong},
      {"number checked before message", u"123", Repeat(u"a", 500), 0, fixtures::kInvalidNumber},
      {"empty message passes the check", u"1198765432", u"", 0, fixtures::kNoIniFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Send(c.number, c.message);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(Utf8(outcome.text), Utf8(c.text));
    EXPECT_TRUE(outcome.stackBalanced);
  }
}

TEST_F(Boundary, NullInputsAreEmptyTexts) {
  mivora_char* retorno = nullptr;
  bool balanced = false;
  EXPECT_EQ(CallChecked(Mivora().byName, nullptr, nullptr, &retorno, balanced), 0);
  EXPECT_TRUE(balanced);
  EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(fixtures::kInvalidNumber));

  mivora_char* number = mivora_make_textz(u"1198765432");
  EXPECT_EQ(CallChecked(Mivora().byOrdinal, number, nullptr, &retorno, balanced), 0);
  EXPECT_TRUE(balanced);
  EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(fixtures::kNoIniFile));
  mivora_free_text(number);
}

TEST_F(Boundary, EightBitNumberIsConvertedByItsCodePage) {
  const struct {
    const char* bytes;
    std::uint16_t codePage;
    std::u16string text;
  } cases[] = {
      {"1198765432", 1252, fixtures::kNoIniFile},
      {"1198765432", 20127, fixtures::kNoIniFile},
      {"119876543\xC3\xA9", 65001, fixtures::kNoIniFile},     // é in UTF-8: eleven bytes, ten characters
      {"11987654\xC3\xA9", 65001, fixtures::kInvalidNumber},  // ten bytes, nine characters
      {"11987654\xC3\xA9", 1252, fixtures::kNoIniFile},       // the same ten bytes in 1252 are ten characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    mivora_char* number = mivora_make_text8(c.bytes, static_cast<std::int32_t>(strlen(c.bytes)), c.codePage);
    mivora_char* message = mivora_make_text8("ola", 3, 1252);
    mivora_char* retorno = nullptr;
    bool balanced = false;
    EXPECT_EQ(CallChecked(Mivora().byName, number, message, &retorno, balanced), 0);
    EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(c.text));
    EXPECT_EQ(mivora_header_of(number)->element_size, 1) << "the host's string is left as it was";
    EXPECT_EQ(mivora_header_of(number)->ref_count, 1);
    mivora_free_text(number);
    mivora_free_text(message);
  }
}

TEST_F(Boundary, ConstantsAreNeverTouched) {
  mivora_char* constantNumber = static_cast<mivora_char*>(mivora_make_raw(u"1198765432", 10, 2, 1200, -1));
  mivora_char* constantRetorno = static_cast<mivora_char*>(mivora_make_raw(u"antes", 5, 2, 1200, -1));
  mivora_char* retorno = constantRetorno;
  bool balanced = false;
  EXPECT_EQ(CallChecked(Mivora().byName, constantNumber, nullptr, &retorno, balanced), 0);
  EXPECT_NE(retorno, constantRetorno);
  EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(fixtures::kNoIniFile));
  EXPECT_EQ(mivora_header_of(retorno)->ref_count, 1);
  EXPECT_EQ(mivora_header_of(constantRetorno)->ref_count, -1);
  EXPECT_EQ(Utf8(TextOf(constantRetorno)), "antes");
  EXPECT_EQ(mivora_header_of(constantNumber)->ref_count, -1);
  mivora_free_text(constantNumber);
  mivora_free_text(constantRetorno);
}

// Texts made at compile time from literals, in the host's read-only memory: the DLL
// reads them by their header and never writes to them (a write would crash the host).
MIVORA_CONSTANT_TEXT(kTenUnits, u"1198765432");
MIVORA_CONSTANT_TEXT(kNineUnits, u"119876543");
MIVORA_CONSTANT_TEXT(kMessage, u"Ol\u00E1");

TEST_F(Boundary, ConstantTextsFromLiteralsAreReadAndLeftAsTheyAre) {
  const struct {
    const mivora_char* number;
    std::u16string outcome;
  } cases[] = {{kTenUnits, fixtures::kNoIniFile}, {kNineUnits, fixtures::kInvalidNumber}};
  for (const auto& c : cases) {
    mivora_char* retorno = nullptr;
    bool balanced = false;
    EXPECT_EQ(CallChecked(Mivora().byName, c.number, kMessage, &retorno, balanced), 0);
    EXPECT_TRUE(balanced);
    EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(c.outcome));
    mivora_release_outcome(&retorno);
  }
  for (const mivora_char* constant : {kTenUnits, kNineUnits, kMessage}) {
    const mivora_header& header = *mivora_header_of(constant);
    EXPECT_EQ(header.code_page, 1200);
    EXPECT_EQ(header.element_size, 2);
    EXPECT_EQ(header.ref_count, -1);
    EXPECT_EQ(constant[header.length], u'\0');
  }
  EXPECT_EQ(mivora_text_length(kTenUnits), 10);
  EXPECT_EQ(Utf8(TextOf(kMessage)), "Ol\xC3\xA1");
}

// The count of 1 is the host's only reference, so taking it away would leave the host with a dead
// text. Both inputs are null, which shows that a refused call replaces Retorno too.
TEST_F(Boundary, ForeignTextInRetornoIsNeverFreed) {
  // A host that passes one of its own texts: the library must not free or decrement it.
  mivora_char* foreign = mivora_make_textz(u"do host");
  mivora_char* retorno = foreign;
  bool balanced = false;
  EXPECT_EQ(CallChecked(Mivora().byName, nullptr, nullptr, &retorno, balanced), 0);
  EXPECT_NE(retorno, foreign);
  EXPECT_EQ(mivora_header_of(foreign)->ref_count, 1);
  EXPECT_EQ(Utf8(TextOf(foreign)), "do host");
  mivora_free_text(foreign);
}

TEST_F(Boundary, PreviousOutcomePassedBackDoesNotGrowMemory) {
  mivora_char* number = mivora_make_textz(u"12345");
  mivora_char* retorno = nullptr;
  bool balanced = false;
  auto privateBytes = [] {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    return counters.PrivateUsage;
  };
  for (int i = 0; i < 1000; ++i) CallChecked(Mivora().byName, number, nullptr, &retorno, balanced);
  const SIZE_T before = privateBytes();
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(CallChecked(Mivora().byName, number, nullptr, &retorno, balanced), 0);
    ASSERT_TRUE(balanced);
  }
  const SIZE_T after = privateBytes();
  EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(fixtures::kInvalidNumber));
  // 100 000 outcomes kept would be several MB; given back each time they cost nothing.
  EXPECT_LT(after, before + 512 * 1024) << "before " << before << " after " << after;
  mivora_free_text(number);
}

#if defined(_WIN64)
TEST_F(Boundary, SixtyFourBitHostsSeeTheHeaderOfA64BitDelphiString) {
  // A 64-bit Delphi UnicodeString: four bytes of padding, then the same twelve bytes.
  struct DelphiText {
    explicit DelphiText(std::u16string_view text) : block(16 + (text.size() + 1) * sizeof(char16_t), 0) {
      const mivora_header header{1200, 2, 1, static_cast<std::int32_t>(text.size())};
      std::memcpy(block.data() + 4, &header, sizeof header);
      std::memcpy(block.data() + 16, text.data(), text.size() * sizeof(char16_t));
    }
    mivora_char* text() { return reinterpret_cast<mivora_char*>(block.data() + 16); }
    std::vector<unsigned char> block;
  };
  DelphiText number(u"1198765432");
  DelphiText message(u"oi");
  mivora_char* retorno = nullptr;
  bool balanced = false;
  EXPECT_EQ(CallChecked(Mivora().byName, number.text(), message.text(), &retorno, balanced), 0);
  EXPECT_EQ(Utf8(TextOf(retorno)), Utf8(fixtures::kNoIniFile));
  EXPECT_EQ(mivora_header_of(number.text())->ref_count, 1);
  EXPECT_EQ(mivora_header_of(message.text())->ref_count, 1);

  ASSERT_NE(retorno, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(retorno) % 8, 0u) << "the text is 8-byte aligned";
  std::int32_t padding = -1;
  std::memcpy(&padding, reinterpret_cast<const char*>(retorno) - 16, sizeof padding);
  EXPECT_EQ(padding, 0);
  EXPECT_EQ(mivora_header_of(retorno)->code_page, 1200);
  EXPECT_EQ(mivora_header_of(retorno)->element_size, 2);
  EXPECT_EQ(mivora_header_of(retorno)->ref_count, 1);
  EXPECT_EQ(retorno[mivora_text_length(retorno)], u'\0');
}
#endif
