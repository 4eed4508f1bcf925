// The fake gateway's script format (see fake_gateway/Script.h), as the control
// channel and script files carry it.
#include <gtest/gtest.h>

#include "fake_gateway/Script.h"

TEST(FakeGatewayScript, TextRoundTripAndErrors) {
  using fake_gateway::Script;
  const Script script =
      Script().NoRead().Send("HTTP/1.1 200 OK\r\n\x01 \xff").Drip(5, "ab").Repeat("x").Pause(7).Hang().Reset().Close();
  const std::string text = script.ToText();
  EXPECT_EQ(text, "noread\nsend HTTP/1.1 200 OK\\r\\n\\x01 \\xFF\ndrip 5 ab\nrepeat x\npause 7\nhang\nreset\nclose\n");
  EXPECT_EQ(Script::Parse(text).ToText(), text);
  EXPECT_EQ(Script::Parse("send a\\r\\n\\x41\n").steps()[0].bytes, "a\r\nA");
  EXPECT_THROW(Script::Parse("jump 1\n"), std::invalid_argument);
  EXPECT_THROW(Script::Parse("send \\q\n"), std::invalid_argument);
  EXPECT_THROW(Script::Parse("pause soon\n"), std::invalid_argument);
}
