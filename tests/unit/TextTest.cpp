#include <gtest/gtest.h>

#include "text/Text.h"

using namespace text;

TEST(Text, TrimRemovesUnitsUpTo32AtBothEndsOnly) {
  EXPECT_EQ(Trim(u" \t\r\n a b \x01\x1f "), u"a b");
  EXPECT_EQ(Trim(u"\u00a0x\u00a0"), u"\u00a0x\u00a0");  // no-break space is not blank
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(Trim(u""), u"");
}

TEST(Text, ReplaceAllIsLeftToRightAndNotRescanned) {
  EXPECT_EQ(ReplaceAll(u"a  b", u" ", u"+"), u"a++b");
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"a"), u"aa");
  EXPECT_EQ(ReplaceAll(u"xAx", u"a", u"b"), u"xAx");
}

TEST(Text, FillTemplateTakesArgumentsInOrder) {
  EXPECT_EQ(FillTemplate(u"?u=%s&s=%s", {u"a", u"%s"}), u"?u=a&s=%s");
  EXPECT_EQ(Join({u"a", u"", u"bc"}), u"abc");
}
