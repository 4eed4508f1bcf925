/*
 * Tests how texts cross the boundary between a host and the library: inputs are held and read
 * through their headers, outcomes are handed out through retorno. The reference count in the
 * header decides ownership: a positive count is raised while an input is held and lowered on
 * release, and -1 marks a constant that is left as it is. The later tests make whole calls that
 * end before any gateway is needed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ConstantTextFromC.h"
#include "boundary/HostString.h"
#include "boundary/OutcomeTexts.h"
#include "boundary/SendSMS.h"
#include "fixtures/Fixtures.h"
#include "fixtures/OutcomeTextsHeld.h"
#include "harness/native/ScopedWorkDir.h"
#include "mivora.h"

using namespace boundary;

// The inner block ends the holders' lifetime, so the count can be seen going from 1 to 2 and back.
// A null input reads as an empty text.
TEST(HeldInput, HoldsOneReferenceForItsLifetimeAndLeavesConstants) {
  mivora_char* text = mivora_make_textz(u"abc");
  mivora_char* constant = static_cast<mivora_char*>(mivora_make_raw(u"k", 1, 2, 1200, -1));
  {
    HeldInput held(text);
    HeldInput heldConstant(constant);
    EXPECT_EQ(mivora_header_of(text)->ref_count, 2);
    EXPECT_EQ(mivora_header_of(constant)->ref_count, -1);
    EXPECT_EQ(std::u16string(held.Units()), u"abc");
  }
  EXPECT_EQ(mivora_header_of(text)->ref_count, 1);
  EXPECT_EQ(std::u16string(HeldInput(nullptr).Units()), u"");
  mivora_free_text(text);
  mivora_free_text(constant);
}

TEST(HeldInput, EightBitTextsAreConvertedByCodePage) {
  const struct {
    const char* bytes;
    // The same byte 80 gives the euro sign under 1252 and U+0080 under 28591. Code page 0 is read
    // like 1252 here, and under 65001 the bytes C3 A9 make one letter.
    std::uint16_t codePage;
    std::u16string text;
  } cases[] = {
      {"a\x80\xe9", 1252, u"a\u20ac\u00e9"}, {"a\x80\xe9", 0, u"a\u20ac\u00e9"}, {"a\x80\xe9", 28591, u"a\u0080\u00e9"},
      {"a\xc3\xa9", 65001, u"a\u00e9"},      {"plain", 20127, u"plain"},
  };
  for (const auto& c : cases) {
    mivora_char* text = mivora_make_text8(c.bytes, static_cast<std::int32_t>(std::strlen(c.bytes)), c.codePage);
    EXPECT_EQ(std::u16string(HeldInput(text).Units()), c.text);
    mivora_free_text(text);
  }
}

TEST(AssignRetorno, ReleasesOnlyWhatTheLibraryMade) {
  // Later counts are compared with this one, so outcome texts already held elsewhere do not
  // disturb them.
  const std::size_t held = OutcomeTextsHeld();
  char16_t* retorno = nullptr;
  AssignRetorno(&retorno, u"first");
  char16_t* first = retorno;
  EXPECT_EQ(mivora_header_of(first)->ref_count, 1);
  EXPECT_EQ(mivora_header_of(first)->code_page, 1200);
  EXPECT_EQ(mivora_header_of(first)->length, 5);
  EXPECT_EQ(first[5], u'\0');
  AssignRetorno(&retorno, u"second");  // first given back and freed
  EXPECT_EQ(OutcomeTextsHeld(), held + 1);

  mivora_char* foreign = mivora_make_textz(u"host");
  // Kept aside, because retorno is about to point to the host's own text. The library cannot
  // release "second" until it is put back below.
  char16_t* second = retorno;
  retorno = foreign;
  AssignRetorno(&retorno, u"third");
  EXPECT_EQ(mivora_header_of(foreign)->ref_count, 1);  // foreign: untouched
  mivora_free_text(foreign);

  // A text the host still holds a second reference to survives one release.
  mivora_header_of(retorno)->ref_count = 2;
  char16_t* third = retorno;
  AssignRetorno(&retorno, u"fourth");
  // The release took one of the two references, so "third" is still held. Putting it back in
  // retorno for the next assignment gives up the last one and frees it.
  EXPECT_EQ(mivora_header_of(third)->ref_count, 1);
  retorno = third;
  AssignRetorno(&retorno, u"fifth");
  retorno = second;
  AssignRetorno(&retorno, u"sixth");
  // Six texts were made; "first", "third" and "second" were freed, in that order.
  EXPECT_EQ(OutcomeTextsHeld(), held + 3);  // "fourth" and "fifth" never came back; "sixth" is out
}

TEST(SendSMS, ResultIsZeroOrOneAndRetornoNeverEmpty) {
  char16_t* retorno = nullptr;
  mivora_char* number = mivora_make_textz(u"123");
  // The null message does not matter here: the outcome is the one for a number of three units.
  EXPECT_EQ(boundary::SendSMS(number, nullptr, &retorno), 0);
  EXPECT_EQ(std::u16string(retorno), fixtures::kInvalidNumber);
  mivora_free_text(number);
}

// Texts a C or C++ host makes at compile time from a literal: read by their header,
// never written (they live in read-only memory, where a write would crash the call).
MIVORA_CONSTANT_TEXT(kTenUnits, u"1198765432");
// One unit short, so the call must end at the number check, before it looks for Mivora.ini.
MIVORA_CONSTANT_TEXT(kNineUnits, u"119876543");
MIVORA_CONSTANT_TEXT(kMessage, u"Ol\u00E1");

TEST(SendSMS, ConstantTextsFromLiteralsAreReadAndLeftAsTheyAre) {
  // An empty folder makes a valid number stop at the missing account file, which proves its ten
  // units were read.
  const native_host::ScopedWorkDir noIniHere;
  // The macro is used at namespace scope, inside a block and in a C function; each form must give
  // a readable text.
  MIVORA_CONSTANT_TEXT(inBlock, u"1198765432");
  const struct {
    const mivora_char* number;
    std::u16string outcome;
  } cases[] = {{kTenUnits, u"Arquivo Mivora.ini não existe."},
               {kNineUnits, u"Número do celular inválido."},
               {inBlock, u"Arquivo Mivora.ini não existe."},
               {ConstantNumberFromC(), u"Arquivo Mivora.ini não existe."}};
  for (const auto& c : cases) {
    char16_t* retorno = nullptr;
    EXPECT_EQ(boundary::SendSMS(c.number, kMessage, &retorno), 0);
    EXPECT_EQ(std::u16string(retorno), c.outcome);
    mivora_release_outcome(&retorno);
  }
  // After the calls the headers must be unchanged: a count other than -1 would mean that a call
  // had written to a constant.
  for (const mivora_char* constant : {kTenUnits, kNineUnits, kMessage, inBlock, ConstantNumberFromC()}) {
    const mivora_header& header = *mivora_header_of(constant);
    EXPECT_EQ(header.code_page, 1200);
    EXPECT_EQ(header.element_size, 2);
    EXPECT_EQ(header.ref_count, -1);
    EXPECT_EQ(constant[header.length], u'\0');
  }
  EXPECT_EQ(mivora_text_length(kTenUnits), 10);
  EXPECT_EQ(std::u16string(kMessage), u"Olá");
}
