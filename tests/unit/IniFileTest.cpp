// The INI reader's rules, with the values it delivers. The same rules are compared
// with the Windows reader itself by the Wine test ini_differential.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/IniLookups.h"
#include "gateway/IniFile.h"

using gateway::IniKey;
using gateway::ReadIniValue;
using gateway::ReadIniValues;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

struct Case {
  std::u16string section;
  std::u16string key;
  std::optional<std::u16string> value;  // nullopt: missing
};

// All the cases' keys looked up together in one read, and each one also alone.
void ExpectValues(std::string_view bytes, std::initializer_list<Case> cases) {
  std::vector<IniKey> wanted;
  for (const Case& c : cases) wanted.push_back({c.section, c.key});
  const std::vector<std::optional<std::u16string>> values = ReadIniValues(bytes, wanted);
  ASSERT_EQ(values.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases.begin()[i];
    SCOPED_TRACE(std::string(c.section.begin(), c.section.end()) + "/" + std::string(c.key.begin(), c.key.end()));
    EXPECT_EQ(values[i], c.value);
    EXPECT_EQ(ReadIniValue(bytes, c.section, c.key), c.value);
  }
}

}  // namespace

TEST(IniFile, NamesBlanksQuotesAndComments) {
  ExpectValues(
      "; the account\r\n"
      "[ geral\t]\r\n"
      " \t tipo \t = \t TALVIREN \t \r\n"
      "[Login] trailing text\r\n"
      "LOGIN = \" com espa\xC3\xA7os \" \r\n"
      "SENHA=\r\n"
      "FROM='x\"\r\n"
      ";FROM=comentado\r\n"
      "\vDICA\f=\x1A"
      "a ;b\x1A\r\n"
      "EQ=a=b\r\n",
      {
          {u"GERAL", u"TIPO", u"TALVIREN"},
          {u"LOGIN", u"LOGIN", u" com espaços "},  // the quotes keep the blanks inside
          {u"login", u"senha", u""},
          {u"LOGIN", u"FROM", u"'x\""},  // quotes that do not match stay
          {u"LOGIN", u"DICA", u"a ;b"},  // ";" starts a comment only at the start of a line
          {u"LOGIN", u"EQ", u"a=b"},
          {u"LOGIN", u"TIPO", std::nullopt},
          {u"GÉRAL", u"TIPO", std::nullopt},
      });
}

TEST(IniFile, FirstSectionAndFirstKeyOfANameWin) {
  ExpectValues(
      "ANTES=0\n"
      "[LOGIN]\nLOGIN=primeiro\nlogin=segundo\nSENHA\nSENHA=tarde\n"
      "[GERAL]\nTIPO=T\n[X\nY=1\n"
      "[login]\nFROM=escondido\n"
      "[A]]\nB=2\n"
      "[N\0x]\nV=a \0b\n"s,
      {
          {u"", u"ANTES", u"0"},
          {u"LOGIN", u"LOGIN", u"primeiro"},
          {u"LOGIN", u"SENHA", std::nullopt},  // a line without "=" reads as missing and hides the next
          {u"LOGIN", u"FROM", std::nullopt},   // only the first [LOGIN] is searched
          {u"GERAL", u"Y", u"1"},              // "[X" is no header
          {u"A]", u"B", u"2"},                 // the name runs to the last "]"
          {u"N", u"V", u"a "},                 // NUL ends name and value
      });
}

// A header or key line written exactly as a plain ASCII name is asked for is matched
// at its start; every other way of writing it is read by cutting the name out. Both
// give the same values: each line here against the same keys, in a file of its own.
TEST(IniFile, PlainAndOtherwiseWrittenLinesReadAlike) {
  struct Line {
    std::string_view lines;
    std::optional<std::u16string> value;  // of [LOGIN] LOGIN
  };
  const Line cases[] = {
      {"[LOGIN]\nLOGIN=a"sv, u"a"},
      {"[login]\nlogin=a"sv, u"a"},
      {"[LoGiN]\nlOgIn=a"sv, u"a"},
      {"[ LOGIN\t]\nLOGIN =a"sv, u"a"},
      {"[LOGIN]\n\t LOGIN\v= a \f"sv, u"a"},
      {"[LOGIN]\nLOGIN=\"a\""sv, u"a"},
      {"[LOGIN]\nLOGIN==a"sv, u"=a"},
      {"[LOGIN]\nLOGIN="sv, u""},
      {"[LOGIN]\nLOGIN"sv, std::nullopt},
      {"[LOGIN]\nLOGINS=a"sv, std::nullopt},
      {"[LOGIN]\nLOGI=a"sv, std::nullopt},
      {"[LOGIN]\nLOG IN=a"sv, std::nullopt},
      {"[LOGIN]\nL\xC3\x93GIN=a"sv, std::nullopt},
      {"[LOGIN] x\nLOGIN=a"sv, u"a"},  // the name runs to the last "]"
      {"[LOGIN]]\nLOGIN=a"sv, std::nullopt},
      {"[LOGINS]\nLOGIN=a"sv, std::nullopt},
      {"[LOGIN\nLOGIN=a"sv, std::nullopt},
      {"[LOGIN]\nLOGIN=a\0b"sv, u"a"},
      {"[LOGIN]\nLOGIN\0=a"sv, u"a"},
      {"[LOGIN]\nLOGIN=a\nLOGIN=b"sv, u"a"},
      {"[LOGIN]\nlogin\nLOGIN=b"sv, std::nullopt},
  };
  for (const Line& c : cases) {
    SCOPED_TRACE(std::string(c.lines));
    // Among keys whose names are not plain (blanks at an end, "=", not ASCII), which
    // are only ever matched by cutting the name out, and next to the key asked twice.
    ExpectValues(c.lines, {
                              {u"LOGIN", u"LOGIN", c.value},
                              {u"LOGIN", u"LOGIN ", std::nullopt},
                              {u"LOGIN", u"LOGIN=a", std::nullopt},
                              {u"LOGIN", u"\u00D3", std::nullopt},
                              {u"login", u"login", c.value},
                          });
  }
}

// Lines are scanned eight bytes at a time: a control character at any place of a long
// line (a NUL, a blank, one that is neither) leaves the line going on, and the line
// after it is read in full.
TEST(IniFile, ControlsAtEveryPlaceOfALongLine) {
  const std::string plain = "abcdefghijklmnopq";
  for (const char control : {'\0', '\t', '\x01', '\f'}) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      std::string value = plain;
      value.insert(at, 1, control);
      SCOPED_TRACE(testing::Message() << "control " << int{control} << " at " << at);
      std::string expected = value;
      if (control == '\0') expected.resize(at);  // a NUL ends the value
      if (control == '\t' || control == '\f') {  // blanks go only around the value
        if (at == 0) expected.erase(0, 1);
        if (at == plain.size()) expected.pop_back();
      }
      const std::string file = "[S]\r\nK=" + value + "\r\nL=next\rM=last\n";
      EXPECT_EQ(ReadIniValue(file, u"S", u"K"), std::u16string(expected.begin(), expected.end()));
      EXPECT_EQ(ReadIniValue(file, u"S", u"L"), u"next");
      EXPECT_EQ(ReadIniValue(file, u"S", u"M"), u"last");
    }
  }
}

TEST(IniFile, Encodings) {
  const std::u16string text = u"[S]\r\nA=S\u00E3o \U0001F600\r\n";
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  for (const char16_t unit : text) {
    le += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    be += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  const std::u16string sao = u"S\u00E3o \U0001F600";
  EXPECT_EQ(ReadIniValue(le, u"S", u"A"), sao);
  EXPECT_EQ(ReadIniValue(be, u"S", u"A"), sao);
  EXPECT_EQ(ReadIniValue(le + "x", u"S", u"A"), sao) << "an odd last byte is dropped";
  EXPECT_EQ(ReadIniValue("\xEF\xBB\xBF[S]\nA=S\xC3\xA3o \xF0\x9F\x98\x80", u"S", u"A"), sao);
  EXPECT_EQ(ReadIniValue("[S]\nA=S\xC3\xA3o \xF0\x9F\x98\x80", u"S", u"A"), sao);
  // One byte that is not UTF-8 makes the whole file Windows-1252.
  const std::string_view ansi = "[S]\nA=S\xE3o \x80\x81\nB=\xC3\xA3\n";
  EXPECT_EQ(ReadIniValue(ansi, u"S", u"A"), u"S\u00E3o \u20AC\u0081");
  EXPECT_EQ(ReadIniValue(ansi, u"S", u"B"), u"\u00C3\u00A3");
  EXPECT_EQ(ReadIniValue("", u"S", u"A"), std::nullopt);
}

TEST(IniFile, ValuesAreCutTo2047Units) {
  std::string letters;
  for (int i = 0; i < 3000; ++i) letters += static_cast<char>('a' + i % 26);
  const std::u16string first2047(letters.begin(), letters.begin() + 2047);
  std::string quoted2047(1, '"');  // built by appending: gcc 12 -O3 misreads "\"" + text (-Wrestrict)
  quoted2047 += letters.substr(0, 2047);
  quoted2047 += '"';
  const std::string ini =
      "[S]\nA=" + letters + "\nB=\"" + letters + "\"\nC=" + quoted2047 + "\nD=" + letters.substr(0, 2046) + "\n";
  EXPECT_EQ(ReadIniValue(ini, u"S", u"A"), first2047);
  EXPECT_EQ(ReadIniValue(ini, u"S", u"B"), first2047);
  EXPECT_EQ(ReadIniValue(ini, u"S", u"C"), first2047);
  EXPECT_EQ(ReadIniValue(ini, u"S", u"D"), first2047.substr(0, 2046));
  // A value of 2047 surrogate pairs keeps its first 2047 units: the cut counts units.
  std::string pairs;
  for (int i = 0; i < 2047; ++i) pairs += "\xF0\x9F\x98\x80";
  const std::optional<std::u16string> cut = ReadIniValue("[S]\nA=" + pairs, u"S", u"A");
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->size(), 2047u);
  EXPECT_EQ(cut->back(), static_cast<char16_t>(0xD83D));
}

// For sendsms --check's misspelt keys: the keys of the section the lookups search, as
// the reader sees them.
TEST(IniFile, KeyNamesOfTheFirstSectionOfAName) {
  const std::string file =
      "TOP=1\r\n[login]\r\n ; SENHA=commented\r\nLOGIN = a\r\nSENHAS=x\r\nsenhas=again\r\nFROM\r\n\r\n"
      "[OTHER]\r\nSENHA=b\r\n[LOGIN]\r\nLATER=c\r\n";
  EXPECT_EQ(gateway::ReadIniKeyNames(file, u"LOGIN"), (std::vector<std::u16string>{u"LOGIN", u"SENHAS", u"FROM"}));
  EXPECT_EQ(gateway::ReadIniKeyNames(file, u""), (std::vector<std::u16string>{u"TOP"}));
  EXPECT_TRUE(gateway::ReadIniKeyNames(file, u"CONEXAO").empty());
  // UTF-16 with its byte-order mark, and a name that is not ASCII in Windows-1252.
  const std::string utf16 = "\xFF\xFE[\0G\0]\0\n\0T\0I\0P\0O\0=\0x\0"s;
  EXPECT_EQ(gateway::ReadIniKeyNames(utf16, u"g"), (std::vector<std::u16string>{u"TIPO"}));
  EXPECT_EQ(gateway::ReadIniKeyNames("[GERAL]\nTIP\xC3=1\n", u"GERAL"), (std::vector<std::u16string>{u"TIP\u00C3"}));
}
