/*
 * Checks how one record accepts a number, accepts a message and turns a gateway reply into text,
 * with direct calls that need no account file and no gateway. Each row starts with "old" in
 * retorno, so a call that leaves the text alone is noticed: acceptance must empty it, refusal or
 * translation must replace it.
 */
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "fixtures/ReplyCodeTexts.h"
#include "gateway/regSMS.h"

using namespace gateway;

// Ten units pass whatever they are, so a leading blank with nine digits or ten letters count as a
// number; nine, eleven and none are refused.
TEST(ValidaTelefone, OnlyTheLengthCounts) {
  const struct {
    std::u16string number;
    bool ok;
  } cases[] = {{u"1198765432", true}, {u" 119876543", true},   {u"abcdefghij", true},
               {u"119876543", false}, {u"11987654321", false}, {u"", false}};
  for (const auto& c : cases) {
    regSMS record;
    std::u16string retorno = u"old";
    EXPECT_EQ(record.ValidaTelefone(c.number, retorno), c.ok);
    EXPECT_EQ(retorno, c.ok ? u"" : fixtures::kInvalidNumber);
    // A refused number must not reach the record: Telefone stays empty.
    EXPECT_EQ(record.Telefone, c.ok ? c.number : u"");
  }
}

// The ends are trimmed first, then each remaining space becomes a plus: two spaces between a and b
// give two, while the inner tab stays.
TEST(ValidaMensagem, TrimsLimitsAndTurnsSpacesIntoPlus) {
  // The limit of 160 applies after trimming, so 20 + 160 + 20 units pass, but 161 letters do not.
  const std::u16string longest(160, u'a');
  const struct {
    std::u16string message;
    bool ok;
    std::u16string stored;
  } cases[] = {
      {u"  a  b\tc \r\n", true, u"a++b\tc"},
      {longest, true, longest},
      {longest + u"a", false, u""},
      {std::u16string(20, u' ') + longest + std::u16string(20, u' '), true, longest},
      {u" \t ", true, u""},
  };
  for (const auto& c : cases) {
    regSMS record;
    std::u16string retorno = u"old";
    EXPECT_EQ(record.ValidaMensagem(c.message, retorno), c.ok);
    EXPECT_EQ(retorno, c.ok ? u"" : fixtures::kMessageTooLong);
    EXPECT_EQ(record.Mensagem, c.stored);
  }
}

// Each code's text, and the unknown codes, are rows of CheckReplies in
// cases/SendCases.cpp (whole calls, natively and through both DLLs); here the rule
// that a code is compared exactly as received.
TEST(TraduzErro, AKnownCodeAsReceivedAndEverythingElse) {
  const struct {
    std::u16string reply;
    std::u16string text;
  } cases[] = {
      {u"-8", fixtures::TextOfCode("-8")}, {u"0", fixtures::kUnexpected},   {u"", fixtures::kUnexpected},
      {u"-2\r\n", fixtures::kUnexpected},  {u" -8", fixtures::kUnexpected}, {u"ok", fixtures::kUnexpected},
  };
  const regSMS record;
  for (const auto& c : cases) {
    std::u16string retorno = u"old";
    record.TraduzErro(c.reply, retorno);
    EXPECT_EQ(retorno, c.text);
  }
}
