// Our INI reader against the Windows profile reader: every file of the table is
// written to disk, read back through the library's file service and our reader, and
// read with GetPrivateProfileStringW, and every lookup must give the same answer.
// The few places where we deliberately read a file differently are tested on their
// own below, with both answers written out.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/IniLookups.h"
#include "gateway/IniFile.h"
#include "harness/wine/MivoraHost.h"
#include "platform/FileSystem.h"

namespace {

using wine_host::ScopedWorkDir;

struct Lookup {
  std::u16string section;
  std::u16string key;
};

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Lookup> lookups;
};

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Readable in a failure message: printable ASCII as is, everything else as \uXXXX.
std::string Show(const std::optional<std::u16string>& value) {
  if (!value) return "(missing)";
  std::string shown = "\"";
  for (const char16_t unit : *value) {
    if (unit >= 0x20 && unit < 0x7F) {
      shown += static_cast<char>(unit);
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      shown += escape;
    }
  }
  if (value->size() > 40) shown += "\" (" + std::to_string(value->size()) + " units)";
  return shown + "\"";
}

// The Windows reader with the library's buffer of 2048 units. It answers a missing
// key with the default; asking with two defaults tells that from a value equal to one.
std::optional<std::u16string> WindowsReads(const std::wstring& file, const Lookup& lookup) {
  const auto read = [&](const wchar_t* fallback) {
    wchar_t buffer[gateway::kMaxIniValue + 1];
    const DWORD length = GetPrivateProfileStringW(Wide(lookup.section).c_str(), Wide(lookup.key).c_str(), fallback,
                                                  buffer, static_cast<DWORD>(std::size(buffer)), file.c_str());
    return std::u16string(buffer, buffer + length);
  };
  const std::u16string first = read(L"erro");
  if (first != u"erro") return first;
  return read(L"ausente") == u"ausente" ? std::nullopt : std::optional<std::u16string>(first);
}

class IniDifferential : public ::testing::Test {
 protected:
  // Each file gets a name of its own: the Windows reader caches files by name.
  std::u16string WriteCase(const std::string& bytes) {
    const std::u16string name = u"caso" + std::u16string(1, static_cast<char16_t>(u'A' + files_ % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'A' + files_ / 26)) + u".ini";
    ++files_;
    dir_.Write(Wide(name), bytes);
    return name;
  }

  // Our reader on the bytes as the library reads them from disk.
  static std::optional<std::u16string> WeRead(const std::u16string& name, const Lookup& lookup) {
    const platform::WorkingDirectoryFile file(std::string(name.begin(), name.end()), gateway::kMaxIniFileBytes);
    EXPECT_TRUE(file.present() && file.readable() && !file.truncated());
    return gateway::ReadIniValue(file.content(), lookup.section, lookup.key);
  }

  void ExpectSameAnswers(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const std::u16string name = WriteCase(c.bytes);
      for (const Lookup& lookup : c.lookups) {
        SCOPED_TRACE(std::string(c.name) + ": [" + wine_host::Utf8(lookup.section) + "] " +
                     wine_host::Utf8(lookup.key));
        EXPECT_EQ(Show(WeRead(name, lookup)), Show(WindowsReads(L".\\" + Wide(name), lookup)));
      }
    }
  }

  ScopedWorkDir dir_;
  unsigned files_ = 0;
};

std::vector<Lookup> Keys(std::u16string section, std::initializer_list<std::u16string> keys) {
  std::vector<Lookup> lookups;
  for (const std::u16string& key : keys) lookups.push_back({section, key});
  return lookups;
}

std::string Repeat(char unit, std::size_t times) { return std::string(times, unit); }

}  // namespace

TEST_F(IniDifferential, SectionsKeysAndLines) {
  ExpectSameAnswers({
      {"account file",
       "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=usuario\r\nSENHA=segredo\r\nFROM=Loja\r\n",
       {{u"GERAL", u"TIPO"},
        {u"LOGIN", u"LOGIN"},
        {u"LOGIN", u"SENHA"},
        {u"LOGIN", u"FROM"},
        {u"GERAL", u"LOGIN"},
        {u"LOGIN", u"TIPO"},
        {u"OUTRA", u"TIPO"}}},
      {"LF, lone CR, blank lines, no final line end", "[S]\nA=1\rB=2\n\n\r\n\r\rC=3", Keys(u"S", {u"A", u"B", u"C"})},
      {"ASCII letter case of names",
       "[geral]\nTiPo=x\n[Login]\nlogin=y\n",
       {{u"GERAL", u"TIPO"}, {u"geral", u"tipo"}, {u"LOGIN", u"LOGIN"}, {u"LoGiN", u"Login"}}},
      {"non-ASCII letters keep their case",
       "\xEF\xBB\xBF[\xC3\x89]\nA=1\n[S]\n\xC3\xA9=2\n\xC4\xB1=3\n\xC5\xBF=4\n",
       {{u"\u00C9", u"A"}, {u"\u00E9", u"A"}, {u"S", u"\u00E9"}, {u"S", u"\u00C9"}, {u"S", u"I"}, {u"S", u"S"}}},
      {"blanks around names and values",
       "[S]\n \t A \t = \t a b \t \n\vB\f=\f"
       "b\x1A\n C = \n[ T\t]\nD=1\n  [U]  \nE=1\n[\v\x1AV\f]\nF=1\n",
       {{u"S", u"A"}, {u"S", u"B"}, {u"S", u"C"}, {u"T", u"D"}, {u"U", u"E"}, {u"V", u"F"}}},
      {"units that are not blanks",
       "\xEF\xBB\xBF[S]\nA=\xC2\xA0"
       "a\xC2\xA0\nB=\x01"
       "b\x1F\n\x1F"
       "C=c\n"
       "D=\xE3\x80\x80"
       "d\n",
       Keys(u"S", {u"A", u"B", u"C", u"D"})},
      {"quotes",
       "[S]\nA=\"x\"\nB='x'\nC=\"x'\nD=\"x\nE=x\"\nF=\"\"\nG=\"\nH= \" x \" \nI=\"a\"b\"\nJ=''\nK='\n"
       "L=\"\t\"\nM=\"a\" \n\"N\"=1\n",
       Keys(u"S", {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"\"N\""})},
      {"comment lines",
       "[S]\n;A=1\n  ; B=2\n#C=3\nD=4 ;x\n;\n[T]\n; [U]\nE=5\n",
       {{u"S", u"A"}, {u"S", u"B"}, {u"S", u"C"}, {u"S", u"D"}, {u"T", u"E"}, {u"U", u"E"}}},
      {"duplicate keys: the first wins, even without \"=\"", "[S]\nA=1\nA=2\na=3\nB\nB=5\nC=\nC=6\n",
       Keys(u"S", {u"A", u"B", u"C"})},
      {"duplicate sections: only the first is searched",
       "[S]\nA=1\n[T]\nX=1\n[S]\nA=2\nB=2\n[s]\nC=3\n",
       {{u"S", u"A"}, {u"S", u"B"}, {u"S", u"C"}, {u"T", u"X"}}},
      {"keys before any section", "A=1\n[S]\nB=2\n", {{u"", u"A"}, {u"S", u"A"}, {u"S", u"B"}}},
      {"section header forms",
       "[V] junk\nD=1\n[W]]\nE=1\n[X\nF=1\n[Y]x]\nG=1\n[]\nH=1\n",
       {{u"V", u"D"},
        {u"W", u"E"},
        {u"W]", u"E"},
        {u"X", u"F"},
        {u"W]", u"F"},
        {u"W]", u"[X"},
        {u"Y", u"G"},
        {u"Y]x", u"G"},
        {u"", u"H"}}},
      {"empty values and lines without \"=\"", "[S]\nA=\nB= \t \nC\nD =\n=v\n E F = x\nG=b=c\nH=[T]\n",
       Keys(u"S", {u"A", u"B", u"C", u"D", u"", u"E F", u"G", u"H"})},
      {"a NUL unit ends a name or a value",
       Bytes("[S]\nA\0x=1\nB \0y=2\nC=c \0d\nQ=\"a\0b\"\n[T\0z]\nE=5\n", 42),
       {{u"S", u"A"}, {u"S", u"B"}, {u"S", u"C"}, {u"S", u"Q"}, {u"T", u"E"}}},
  });
}

TEST_F(IniDifferential, EncodingsAndLongValues) {
  std::u16string utf16 = u"[S]\r\n A = \u00E3\U0001F600 \r\nB=";
  utf16 += static_cast<char16_t>(0xD800);  // a lone surrogate passes as it is
  utf16 += u"x\n";
  const std::string letters = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
  std::string pairs;
  for (int i = 0; i < 1100; ++i) pairs += "\xF0\x9F\x98\x80";
  ExpectSameAnswers({
      {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\nA=S\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80\n", Keys(u"S", {u"A"})},
      {"BOM before a key line",
       "\xEF\xBB\xBF"
       "A=0\n[S]\nA=S\n",
       {{u"", u"A"}, {u"S", u"A"}}},
      {"UTF-16LE with BOM", Utf16(utf16, false), Keys(u"S", {u"A", u"B"})},
      {"UTF-16BE with BOM", Utf16(utf16, true), Keys(u"S", {u"A", u"B"})},
      {"UTF-16 without BOM is not recognised", Bytes("[\0S\0]\0\n\0A\0=\0x\0\n\0", 16), Keys(u"S", {u"A"})},
      {"empty file", "", Keys(u"S", {u"A"})},
      {"BOM only", "\xFF\xFE", Keys(u"S", {u"A"})},
      {"ASCII only", "[S]\nA=plain ~ text\n", Keys(u"S", {u"A"})},
      {"long values",
       "[S]\nA=" + letters + "\nB=\"" + letters + "\"\nC=\"" + letters.substr(0, 2046) + "\"\nD=" +
           letters.substr(0, 2047) + "\nE=" + letters.substr(0, 2048) + "\nF=\"" + letters.substr(0, 2048) + "\"\n",
       Keys(u"S", {u"A", u"B", u"C", u"D", u"E", u"F"})},
      {"the cut counts units, even inside a surrogate pair", "\xEF\xBB\xBF[S]\nA=" + pairs + "\n", Keys(u"S", {u"A"})},
  });
}

// A file without BOM that is not valid UTF-8 is read in Windows-1252. The Windows
// reader uses the system's ANSI code page, so the comparison needs that to be 1252.
TEST_F(IniDifferential, Windows1252WithoutBom) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << ", not 1252";
  ExpectSameAnswers({
      {"1252 letters and the unassigned bytes", "[S]\nA=S\xE3o \x80\x81\x8D\x8F\x90\x9D\x9F\xFF\n", Keys(u"S", {u"A"})},
      {"one byte that is not UTF-8 makes the whole file 1252", "[S]\nA=\xC3\xA3\nB=\xE3\n", Keys(u"S", {u"A", u"B"})},
      {"1252 names", "[\xC9]\nA=1\n[S]\n\xE9=2\n", {{u"\u00C9", u"A"}, {u"\u00E9", u"A"}, {u"S", u"\u00E9"}}},
  });
}

// Where our reader deliberately differs from the Windows reader, both answers.
TEST_F(IniDifferential, DeliberateDifferences) {
  const Lookup a{u"S", u"A"};
  // 1. Valid UTF-8 without BOM is read as UTF-8 (a file saved as UTF-8 keeps its
  //    accented letters); the Windows reader takes it in the ANSI code page.
  {
    const std::u16string name = WriteCase("[S]\nA=S\xC3\xA3o\n");
    EXPECT_EQ(Show(WeRead(name, a)), Show(u"S\u00E3o"));
    if (GetACP() == 1252) {
      EXPECT_EQ(Show(WindowsReads(L".\\" + Wide(name), a)), Show(u"S\u00C3\u00A3o"));
    }
  }
  // 2. A quoted value of exactly 2047 units is delivered whole; the Windows reader
  //    (Wine's) loses its last unit when the closing quote just fills the buffer.
  {
    const std::string value = Repeat('v', 2046) + "w";
    const std::u16string name = WriteCase("[S]\nA=\"" + value + "\"\n");
    EXPECT_EQ(Show(WeRead(name, a)), Show(std::u16string(2046, u'v') + u"w"));
    EXPECT_EQ(Show(WindowsReads(L".\\" + Wide(name), a)), Show(std::u16string(2046, u'v')));
  }
  // 3. After a UTF-8 BOM, every byte of a broken sequence becomes its own U+FFFD;
  //    the Windows reader replaces a broken sequence's valid start as one.
  {
    const std::u16string name = WriteCase("\xEF\xBB\xBF[S]\nA=\xE2\x82z\n");
    EXPECT_EQ(Show(WeRead(name, a)), Show(u"\uFFFD\uFFFDz"));
    EXPECT_EQ(Show(WindowsReads(L".\\" + Wide(name), a)), Show(u"\uFFFDz"));
  }
  // 4. An odd last byte of a UTF-16 file is dropped; the Windows reader (Wine's)
  //    makes a unit of it with whatever follows in memory, so only ours is checked.
  {
    const std::u16string name = WriteCase(Bytes("\xFF\xFE[\0S\0]\0\n\0A\0=\0x\0y", 17));
    EXPECT_EQ(Show(WeRead(name, a)), Show(u"x"));
  }
}
