#include "IniCorpus.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "fixtures/IniLookups.h"
#include "gateway/IniFile.h"
#include "text/Charsets.h"

namespace ini_corpus {
namespace {

// splitmix64: small, and the same numbers everywhere (the standard distributions are not).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kWindows1252, kUtf8WithStrayByte, kUtf16LeNoBom };

const std::u16string kSections[] = {u"GERAL", u"LOGIN", u"CONEXAO", u"OUTRA", u"", u"CONEX\u00C3O", u"LOG IN"};
const std::u16string kKeys[] = {
    u"TIPO",   u"LOGIN", u"SENHA", u"FROM",   u"SERVIDOR", u"TIMEOUT_CONEXAO", u"TIMEOUT_RESPOSTA",
    u"SENHAS", u"TOP",   u"X",     u";SENHA", u"#LOGIN",   u"SEN HA",          u"FR\u00D3M",
    u"",       u"[LOGIN"};
const std::u16string kWords[] = {u"TALVIREN",
                                 u"talviren",
                                 u"loja1",
                                 u"segredo-42",
                                 u"127.0.0.1:8080",
                                 u"https://gw.example:443",
                                 u"5000",
                                 u"Ol\u00E1 mundo",
                                 u"a=b",
                                 u"x;y",
                                 u"[LOGIN]",
                                 u"\u20AC \u201Cdez\u201D",
                                 u"a\u00DF\u00E7\u00E3"};
const std::u16string kBlanks[] = {u" ", u"\t", u"\v", u"\f", u"\x1A", u"  ", u" \t"};
// Characters beyond ASCII, by what each encoding can carry.
constexpr char16_t kWide8Bit[] = {u'\u00E9', u'\u00E7', u'\u00C3', u'\u20AC', u'\u201C', u'\u00DF'};
constexpr char16_t kWide16Only[] = {u'\u4E2D', u'\xD83D', u'\xDE00', u'\u00E9', u'\uFEFF'};

// The parts in order. The elements of a braced list are evaluated left to right,
// unlike the operands of "+": the random draws come in the same order with every
// compiler and optimisation.
std::u16string Join(std::initializer_list<std::u16string> parts) {
  std::u16string joined;
  for (const std::u16string& part : parts) joined += part;
  return joined;
}

class Writer {
 public:
  Writer(Random& random, Encoding encoding) : random_(random), encoding_(encoding) {}

  // Random lines, or half the time an account file's lines with random ones between.
  std::u16string Text() {
    std::vector<std::u16string> lines;
    if (random_.OneIn(2)) {
      for (std::size_t i = random_.Below(24); i > 0; --i) lines.push_back(Line());
    } else {
      static const std::u16string kAccount[] = {
          u"[GERAL]", u"TIPO",      u"[LOGIN]",  u"LOGIN",           u"SENHA",
          u"FROM",    u"[CONEXAO]", u"SERVIDOR", u"TIMEOUT_CONEXAO", u"TIMEOUT_RESPOSTA"};
      for (std::size_t i = random_.Below(3) * 4; i < std::size(kAccount) * 2; ++i) {
        const std::u16string& line = kAccount[i % std::size(kAccount)];
        if (random_.OneIn(3)) lines.push_back(Line());
        if (random_.OneIn(4)) continue;
        lines.push_back(line.front() == u'['
                            ? Join({Blanks(), u"[", Name(line.substr(1, line.size() - 2)), u"]", Blanks()})
                            : Join({Blanks(), Name(line), Blanks(), u"=", Value()}));
      }
    }
    std::u16string text;
    const bool oneEnding = random_.OneIn(2);
    const std::u16string_view fileEnding = Ending();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || !random_.OneIn(3)) text += oneEnding ? fileEnding : Ending();
    }
    return text;
  }

 private:
  std::u16string_view Ending() {
    static constexpr std::u16string_view kEndings[] = {u"\n", u"\n", u"\r\n", u"\r\n", u"\r", u"\n\r"};
    return random_.Pick(kEndings);
  }
  std::u16string Blanks() { return random_.OneIn(3) ? std::u16string(random_.Pick(kBlanks)) : u""; }
  char16_t Wide() {
    const bool sixteen = encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be;
    if (sixteen && random_.OneIn(2)) return random_.Pick(kWide16Only);
    if (encoding_ == Encoding::kUtf16LeNoBom) return u'\u00E9';
    return random_.Pick(kWide8Bit);
  }
  std::u16string AnyCase(std::u16string_view name) {
    std::u16string out(name);
    if (random_.OneIn(2)) return out;
    for (char16_t& unit : out) {
      if (random_.OneIn(2) && unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
    }
    return out;
  }
  // A name with, now and then, a NUL or a character beyond ASCII inside.
  std::u16string Name(std::u16string_view base) {
    std::u16string name = AnyCase(base);
    if (random_.OneIn(25)) name.insert(random_.Below(name.size() + 1), 1, u'\0');
    if (random_.OneIn(25)) {
      const std::size_t at = random_.Below(name.size() + 1);
      name.insert(at, 1, Wide());
    }
    return name;
  }
  std::u16string Value() {
    std::u16string value;
    switch (random_.Below(12)) {
      case 0: break;
      case 1:  // at and around the bound of a value, with a wide character near the cut
        value.assign(gateway::kMaxIniValue - 8 + random_.Below(16), u'v');
        if (random_.OneIn(2)) {
          const std::size_t at = std::min(value.size() - 1, gateway::kMaxIniValue - 4 + random_.Below(8));
          value[at] = Wide();
        }
        break;
      case 2: value = std::u16string(random_.Pick(kWords)) + u" ; a comment"; break;
      case 3: value = std::u16string(random_.Pick(kWords)) + u'\0' + u"after"; break;
      case 4: value = Join({std::u16string(1, Wide()), random_.Pick(kWords), std::u16string(1, Wide())}); break;
      default: value = random_.Pick(kWords); break;
    }
    if (random_.OneIn(4)) {
      static const std::u16string kQuotes[] = {u"\"\"", u"''", u"\"'", u"'\"", u"\"", u"'"};
      const std::u16string& quotes = random_.Pick(kQuotes);
      value = Join({quotes.substr(0, 1), value, Blanks(), quotes.substr(quotes.size() - 1)});
    }
    return Join({Blanks(), value, Blanks()});
  }
  std::u16string Line() {
    switch (random_.Below(10)) {
      case 0: return Blanks();
      case 1: return Join({Blanks(), random_.OneIn(2) ? u"; " : u"# ", random_.Pick(kWords)});
      case 2:
      case 3: {
        static const std::u16string kClose[] = {u"]", u"]", u"]", u"", u"] ; note", u"]x]", u"]]"};
        std::u16string open = random_.OneIn(20) ? u"[[" : u"[";
        return Join(
            {Blanks(), open, Blanks(), Name(random_.Pick(kSections)), Blanks(), random_.Pick(kClose), Blanks()});
      }
      case 4:
        if (random_.OneIn(3)) return std::u16string(random_.Pick(kWords));  // a line with no "=", or one inside
        [[fallthrough]];
      default: {
        static const std::u16string kEquals[] = {u"=", u"=", u"=", u" = ", u"==", u""};
        return Join({Blanks(), Name(random_.Pick(kKeys)), Blanks(), random_.Pick(kEquals), Value()});
      }
    }
  }

  Random& random_;
  Encoding encoding_;
};

std::string Windows1252(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    switch (unit) {
      case u'\u20AC': bytes += '\x80'; break;
      case u'\u201C': bytes += '\x93'; break;
      case u'\u201D': bytes += '\x94'; break;
      default: bytes += static_cast<char>(unit); break;  // every other character used is Latin-1
    }
  }
  return bytes;
}

std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::string Encode(std::u16string_view text, Encoding encoding, Random& random) {
  switch (encoding) {
    case Encoding::kUtf8: return text::EncodeUtf8(text);
    case Encoding::kUtf8Bom: {  // now and then with a byte that is not UTF-8
      std::string bytes = text::EncodeUtf8(text);
      if (random.OneIn(4)) bytes.insert(random.Below(bytes.size() + 1), 1, '\xE9');
      return "\xEF\xBB\xBF" + bytes;
    }
    case Encoding::kUtf16Le: return "\xFF\xFE" + Utf16(text, false) + (random.OneIn(8) ? "\x0A" : "");
    case Encoding::kUtf16Be: return "\xFE\xFF" + Utf16(text, true) + (random.OneIn(8) ? "\x0A" : "");
    case Encoding::kWindows1252: return Windows1252(text) + (random.OneIn(4) ? "\x81" : "");
    case Encoding::kUtf8WithStrayByte: {
      std::string bytes = text::EncodeUtf8(text);
      bytes.insert(random.Below(bytes.size() + 1), 1, '\xE9');
      return bytes;
    }
    case Encoding::kUtf16LeNoBom: return Utf16(text, false);
  }
  return {};
}

// A UTF-16 file with a byte-order mark, whose filler units are two bytes.
bool Utf16Units(Encoding encoding) { return encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be; }

void Append(std::string& out, std::u16string_view units) {
  for (const char16_t unit : units) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  }
}

void AppendValues(std::string& out, std::string_view bytes, std::span<const gateway::IniKey> wanted) {
  for (const std::optional<std::u16string>& value : gateway::ReadIniValues(bytes, wanted)) {
    out += value ? "=" : "-";
    if (value) Append(out, *value);
    out += '|';
  }
}

}  // namespace

File Generate(std::uint32_t seed) {
  Random random(seed);
  static constexpr Encoding kEncodings[] = {
      Encoding::kUtf8,        Encoding::kUtf8,        Encoding::kUtf8Bom,     Encoding::kUtf16Le,
      Encoding::kUtf16Be,     Encoding::kWindows1252, Encoding::kWindows1252, Encoding::kUtf8WithStrayByte,
      Encoding::kUtf16LeNoBom};
  const Encoding encoding = random.Below(40) == 0 ? Encoding::kUtf16LeNoBom : kEncodings[random.Below(8)];
  Writer writer(random, encoding);
  File file{Encode(writer.Text(), encoding, random), 0};
  // Now and then a file over the bound: a filler comment that ends just before, at or
  // just after it, then more lines.
  if (random.OneIn(300)) {
    const std::string filler = encoding == Encoding::kUtf16Le   ? std::string(";\0", 2)
                               : encoding == Encoding::kUtf16Be ? std::string("\0;", 2)
                                                                : std::string(";");
    const std::size_t target = gateway::kMaxIniFileBytes - 40 + random.Below(80);
    while (file.bytes.size() + filler.size() < target) file.bytes += filler;
    std::string more = Encode(u"\n" + writer.Text(), encoding, random);
    file.bytes += more.substr(encoding == Encoding::kUtf8Bom ? 3 : Utf16Units(encoding) ? 2 : 0);
  }
  file.readBytes = std::min(file.bytes.size(), gateway::kMaxIniFileBytes);
  return file;
}

std::string Reading(const File& file) {
  static constexpr gateway::IniKey kLookups[] = {
      // The library's keys, in the library's order.
      {u"GERAL", u"TIPO"},
      {u"LOGIN", u"LOGIN"},
      {u"LOGIN", u"SENHA"},
      {u"LOGIN", u"FROM"},
      {u"CONEXAO", u"SERVIDOR"},
      {u"CONEXAO", u"TIMEOUT_CONEXAO"},
      {u"CONEXAO", u"TIMEOUT_RESPOSTA"},
      // More shapes of a lookup: before the first section, another letter case, a
      // section asked again after another, names beyond ASCII, blanks in names.
      {u"", u"TOP"},
      {u"outra", u"x"},
      {u"conexao", u"Servidor"},
      {u"LOGIN", u"senha"},
      {u"CONEX\u00C3O", u"SERVIDOR"},
      {u"LOGIN", u"FR\u00D3M"},
      {u"LOG IN", u"SEN HA"},
      {u" LOGIN", u"SENHA"},
      {u"LOGIN", u"LOGIN "},
  };
  std::string reading;
  const std::string_view all(file.bytes);
  const std::string_view read =
      file.readBytes < all.size() ? gateway::IniWholeLines(all.substr(0, file.readBytes)) : all;
  reading += std::to_string(read.size()) + ":";
  AppendValues(reading, read, kLookups);
  for (const std::u16string_view section : {u"", u"GERAL", u"LOGIN", u"CONEXAO", u"conexao", u"OUTRA"}) {
    reading += "#";
    for (const std::u16string& name : gateway::ReadIniKeyNames(read, section)) {
      Append(reading, name);
      reading += ',';
    }
  }
  // Any cut of the file, as a read stopped short would be taken.
  const std::string_view cut = gateway::IniWholeLines(read.substr(0, Hash(file.bytes) % (read.size() + 1)));
  reading += "@" + std::to_string(cut.size()) + ":";
  AppendValues(reading, cut, std::span(kLookups).first(7));
  return reading;
}

std::uint32_t Hash(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (const char byte : text) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  return hash;
}

}  // namespace ini_corpus
