#include <gtest/gtest.h>

#include <string>

#include "text/BoundedText.h"
#include "text/Charsets.h"
#include "text/InlineText.h"
#include "text/Text.h"

using namespace text;

TEST(Text, TrimRemovesUnitsUpTo32AtBothEndsOnly) {
  EXPECT_EQ(Trim(u" \t\r\n a b \x01\x1f "), u"a b");
  EXPECT_EQ(Trim(u"\u00a0x\u00a0"), u"\u00a0x\u00a0");  // no-break space is not blank
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(Trim(u""), u"");
}

TEST(Text, JoinPutsThePartsInOrder) { EXPECT_EQ(Join({u"a", u"", u"bc"}), u"abc"); }

// Texts held inside an object: every length on both sides of the inline storage, each
// stored over a text of every other length, then copied and moved.
TEST(Text, AnInlineTextHoldsEveryLengthAcrossItsStorage) {
  using Held = InlineText<4>;
  const std::u16string texts[] = {u"", u"a", u"abcd", u"abcde", u"abcdefghij"};
  for (const std::u16string& before : texts) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(std::string(before.begin(), before.end()) + " then " + std::string(text.begin(), text.end()));
      Held held(before);
      held = text;
      EXPECT_EQ(held, text);
      EXPECT_EQ(held.size(), text.size());
      Held ascii(before);
      EXPECT_TRUE(ascii.AssignIfAscii(std::string(text.begin(), text.end())));
      EXPECT_EQ(ascii, text);
      EXPECT_FALSE(ascii.AssignIfAscii(std::string(text.begin(), text.end()) + "\xE9"));
      EXPECT_EQ(ascii, u"") << "bytes that are not all ASCII are not stored";
      Held copy = held;
      EXPECT_EQ(copy, text);
      copy = Held(before);
      EXPECT_EQ(copy, before);
      const Held moved = std::move(held);
      EXPECT_EQ(moved, text);
    }
  }
}

TEST(Text, ABoundedTextRefusesWhatItCannotHold) {
  BoundedText<4> held;
  held = u"abcd";
  EXPECT_EQ(held, u"abcd");
  EXPECT_THROW(held = u"abcde", TextTooLong);
  EXPECT_EQ(held, u"abcd") << "a refused text leaves the one before";
  const BoundedText<4> copy = held;
  EXPECT_EQ(copy, u"abcd");
}

TEST(Charsets, Utf8DecodesTheSameWhereverItsAsciiRunsEnd) {
  // Runs of ASCII of every length around the eight bytes read at once, around a
  // two-byte letter, a four-byte one and a byte that is no UTF-8.
  for (std::size_t n = 0; n <= 17; ++n) {
    SCOPED_TRACE(n);
    const std::string ascii(n, 'a');
    const std::u16string wide(n, u'a');
    EXPECT_TRUE(IsValidUtf8(ascii));
    EXPECT_EQ(DecodeUtf8(ascii), wide);
    EXPECT_TRUE(IsValidUtf8(ascii + "\xC3\xA3" + ascii + "\xF0\x9F\x98\x80" + ascii));
    EXPECT_EQ(DecodeUtf8(ascii + "\xC3\xA3" + ascii + "\xF0\x9F\x98\x80" + ascii),
              wide + u"\u00E3" + wide + u"\U0001F600" + wide);
    EXPECT_FALSE(IsValidUtf8(ascii + "\xC3" + ascii));
    EXPECT_EQ(DecodeUtf8(ascii + "\xC3" + ascii), wide + u"\uFFFD" + wide);
    EXPECT_FALSE(IsValidUtf8(ascii + "\x80"));
  }
}
