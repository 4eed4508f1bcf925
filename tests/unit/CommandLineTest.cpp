// The Windows command line the simulator and the Wine tool tests start programs
// with: each argument must come back whole from the C runtime's parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/CommandLine.h"

TEST(CommandLine, EachArgumentComesBackWholeFromTheRuntimesParser) {
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"sendsms.exe", "1199998888", "Oi"}, R"(sendsms.exe 1199998888 Oi)"},
      {{"a", ""}, R"(a "")"},
      {{"Olá mundo", "tab\there", "line\nbreak", "v\vtab"}, "\"Olá mundo\" \"tab\there\" \"line\nbreak\" \"v\vtab\""},
      {{R"(say "hi")"}, R"("say \"hi\"")"},
      // Backslashes stay as they are unless a quote follows them.
      {{R"(C:\pasta\sub)"}, R"(C:\pasta\sub)"},
      {{R"(C:\pasta com espaco\)"}, R"("C:\pasta com espaco\\")"},
      {{R"(a\"b c)"}, R"("a\\\"b c")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(simulator::CommandLine(c.arguments), c.line);
  }
}
