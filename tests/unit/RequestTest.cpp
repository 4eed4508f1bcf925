// The request as the gateway receives it: escaped values, the request target, the
// reduction to US-ASCII and the request head, byte for byte.
#include <gtest/gtest.h>

#include "fixtures/BestFitText.h"
#include "gateway/RequestTarget.h"
#include "gateway/regSMS.h"
#include "http/RequestHead.h"
#include "text/BestFit.h"
#include "text/Charsets.h"

using namespace gateway;
using namespace http;
using namespace text;

namespace {

// The bytes of the target between "name=" and the next "&" (or the end).
std::string Field(const std::string& target, std::string_view name) {
  // In "/api/Mivora/?usuario=a%2Bb&senha=" the name starts at 13, so the value starts at 13 + 7 +
  // 1 = 21 and runs 26 - 21 = 5 bytes.
  const std::size_t start = target.find(std::string(name) + "=");
  // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which a function
  // returning a string can't do.
  EXPECT_NE(start, std::string::npos) << target;
  const std::size_t value = start + name.size() + 1;
  // The last field has no "&" after it: find gives npos, the count exceeds what is left, and
  // substr stops at the end.
  return target.substr(value, target.find('&', value) - value);
}

// One value as the query carries it: sent as the login, then as the message.
std::string EscapeQueryValue(std::u16string_view value) {
  // The other values stay empty. A "&" in the login arrives as %26, so it can't end the field
  // early in Field.
  regSMS record;
  record.Login = value;
  return Field(BuildRequestTarget(record), "usuario");
}
std::string EscapeMessageValue(std::u16string_view text) {
  regSMS record;
  // Set directly and not through ValidaMensagem, so the text reaches the target untrimmed.
  record.TrimmedMessage = text;
  return Field(BuildRequestTarget(record), "texto");
}

// The whole target of a record with this login and message.
std::string TargetFor(std::u16string_view login, std::u16string_view text) {
  regSMS record;
  record.Login = login;
  record.TrimmedMessage = text;
  return BuildRequestTarget(record);
}

}  // namespace

// Reduction to ASCII has to come before escaping: a fullwidth & first becomes a plain one, then
// %26. The other way round, a bare & would split the query.
TEST(EscapeQueryValue, ReservedAndControlCodesAsHexEverythingElseKept) {
  const struct {
    std::u16string value;
    std::string escaped;
  } cases[] = {
      {u"", ""},
      {u"abcXYZ019", "abcXYZ019"},
      {u" ", "%20"},
      {u"\t\r\n\x01\x1F", "%09%0D%0A%01%1F"},
      {u"\x7F", "%7F"},
      {u"%&=#", "%25%26%3D%23"},
      {u"a+b", "a%2Bb"},
      {u"dom\\user", "dom%5Cuser"},
      {u"a?b", "a%3Fb"},
      {u"/:@!$'()*,;~-._\"<>[]{}|^`", "/:@!$'()*,;~-._\"<>[]{}|^`"},
      {u"Olá São Paulo", "Ola%20Sao%20Paulo"},
      {u"a\u00A0b", "a%20b"},                // no-break space: a space, so escaped as one
      {u"\uFF06\uFF0B\uFF3C", "%26%2B%5C"},  // fullwidth & + \ keep their meaning escaped
      {u"\U0001F600", "%3F"},                // one character outside the BMP, one "?"
      {u"x\xD800y", "x%3Fy"},                // a lone surrogate
      {u"\u65E5\u672C", "%3F%3F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text::EncodeUtf8(c.value));
    EXPECT_EQ(EscapeQueryValue(c.value), c.escaped);
  }
}

// A literal + must be escaped before spaces turn into +, or the two could no longer be told apart:
// "1+1 = 2" gives 1%2B1+%3D+2. Runs of spaces aren't collapsed.
TEST(EscapeMessageValue, SpacesTravelAsPlusLiteralPlusAsHex) {
  EXPECT_EQ(EscapeMessageValue(u"a b  c"), "a+b++c");
  EXPECT_EQ(EscapeMessageValue(u"1+1 = 2"), "1%2B1+%3D+2");
  EXPECT_EQ(EscapeMessageValue(u"a\u00A0b\u3000c"), "a+b+c");
  EXPECT_EQ(EscapeMessageValue(u"l1\r\nl2\\"), "l1%0D%0Al2%5C");
}

TEST(BuildRequestTarget, TheFiveValuesInOrder) {
  regSMS record;
  std::u16string retorno;
  // The two checks also store the number and the trimmed message that the target is built from, so
  // a refusal ends the test here.
  ASSERT_TRUE(record.ValidaTelefone(u"1198765432", retorno));
  ASSERT_TRUE(record.ValidaMensagem(u"  Oi + tchau  ", retorno));
  record.Login = u"loja";
  record.Senha = u"s e+";
  record.From = u"A&B";
  EXPECT_EQ(BuildRequestTarget(record),
            "/api/Mivora/?usuario=loja&senha=s%20e%2B&de=A%26B&para=1198765432&texto=Oi+%2B+tchau");
}

TEST(BestFit, LatinLettersLoseTheirDiacritics) {
  const struct {
    char16_t unit;
    char ascii;
  } cases[] = {{u'À', 'A'}, {u'á', 'a'}, {u'ã', 'a'}, {u'ç', 'c'}, {u'É', 'E'}, {u'ñ', 'n'}, {u'ø', 'o'},
               {u'Ő', 'O'}, {u'ł', 'l'}, {u'Ž', 'Z'}, {u'ı', 'i'}, {u'ŷ', 'y'}, {u'ǎ', 'a'}, {u'ệ', 'e'}};
  for (const auto& c : cases) EXPECT_EQ(BestFitChar(c.unit), c.ascii) << static_cast<int>(c.unit);
}

TEST(BestFit, CoversLatin1SupplementAndExtendedA) {
  // Ligatures and letters with no one-letter look-alike, and the division sign.
  const std::u16string none = u"ÆÞßæ÷þĲĳĸŊŋŒœ";
  // All 192 codes are tried. Outside the list above any ASCII letter passes, so the multiplication
  // sign must give a letter while the division sign gives "?".
  for (char16_t unit = 0xC0; unit <= 0x17F; ++unit) {
    const char ascii = BestFitChar(unit);
    if (none.find(unit) != std::u16string::npos) {
      EXPECT_EQ(ascii, '?') << std::hex << static_cast<int>(unit);
    } else {
      EXPECT_TRUE((ascii >= 'A' && ascii <= 'Z') || (ascii >= 'a' && ascii <= 'z'))
          << std::hex << static_cast<int>(unit);
    }
  }
}

// Each character gives one byte, so the ellipsis becomes a single dot.
TEST(BestFit, TypographyToPlainFormsAndTheRestToOneQuestionMark) {
  EXPECT_EQ(BestFitToAscii(u"\u00A0\u2018\u2019\u201A\u201C\u201D\u201E\u2013\u2014\u2026\u00AB\u00BB"),
            " '''\"\"\"--.<>");
  EXPECT_EQ(BestFitToAscii(u"plain ASCII \x01\x7F stays"), "plain ASCII \x01\x7F stays");
  EXPECT_EQ(BestFitToAscii(u"\u20AC\u00A9\u4E2D\u0416"), "????");
  EXPECT_EQ(BestFitToAscii(u"a\U0001F600\U0001F44Db"), "a??b");
  EXPECT_EQ(BestFitToAscii(u"\xDC00\xD83D"), "??");  // surrogates out of order: one "?" each
}

TEST(BuildRequestHead, RequestLineFourHeadersEmptyLine) {
  EXPECT_EQ(BuildRequestHead("sms.example", "/api/Mivora/?usuario=a&texto=b+c"),
            "GET /api/Mivora/?usuario=a&texto=b+c HTTP/1.1\r\n"
            "Host: sms.example\r\n"
            "Accept: text/html, */*\r\n"
            "Accept-Encoding: identity\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "\r\n");
}

TEST(BuildRequestTarget, WhatIsLeftOutsideAsciiIsReducedOneByteEach) {
  regSMS record;
  record.TrimmedMessage = u"a\u00E7\u00E3o\U0001F600";
  const std::string target = BuildRequestTarget(record);
  EXPECT_EQ(target, "/api/Mivora/?usuario=&senha=&de=&para=&texto=acao%3F");
  // Where char is signed, a byte such as 0xC3 is negative and would pass as below 0x80 without the
  // cast.
  for (const char byte : target) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
}

TEST(RequestTarget, EveryBackslashAndItsLookAlikesArriveEscaped) {
  // A fullwidth or small backslash reduces to "\" and is escaped as one: no value
  // puts a backslash (or a "/" in its place) on the wire.
  EXPECT_EQ(TargetFor(u"dom\\u\uFF3Cx\uFE68y", u"a\\b\uFF3Cc"),
            "/api/Mivora/?usuario=dom%5Cu%5Cx%5Cy&senha=&de=&para=&texto=a%5Cb%5Cc");
}
