#include "gateway/IniFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "IniLookup.h"
#include "IniSyntax.h"

namespace gateway {
namespace {

using namespace ini_syntax;

// Where the search for the wanted keys stands, one bit per key.
class Searches {
 public:
  explicit Searches(std::uint64_t all) : all_(all) {}

  bool AnyOpen() const { return decided_ != all_; }
  bool AnySearching() const { return SearchingNow() != 0; }
  // One bit for each key still searched for in the current section.
  std::uint64_t SearchingNow() const { return inSection_ & ~decided_; }

  // The key's search is over, found or missing.
  void Decide(std::size_t i) { decided_ |= std::uint64_t{1} << i; }

  // A section header: the current section is over for every key searching in it, and
  // the keys of that section name start searching if their section was not seen before.
  void EnterSection(std::uint64_t keys) {
    decided_ |= SearchingNow();  // keys still searched for when their section ends are missing
    inSection_ = keys & ~sectionSeen_;
    sectionSeen_ |= inSection_;
  }
  // The keys whose section has not begun yet.
  std::uint64_t Unseen() const { return all_ & ~sectionSeen_; }

 private:
  std::uint64_t all_;              // one bit for each wanted key
  std::uint64_t sectionSeen_ = 0;  // the section has begun (only the first of that name is searched)
  std::uint64_t inSection_ = 0;    // the current section is that first one
  std::uint64_t decided_ = 0;
};

// The keys among `among` whose section has that name.
template <typename Name>
std::uint64_t KeysNamed(const IniLookup& lookup, Name name, std::uint64_t among) {
  std::uint64_t keys = 0;
  for (std::size_t run = 0; run < lookup.Runs(); ++run) {
    if ((lookup.RunKeys(run) & among) != 0 && SameName(name, lookup.RunSection(run))) keys |= lookup.RunKeys(run);
  }
  return keys & among;
}

// A value into its slot, cut to its first kMaxIniValue units. ASCII bytes of an 8-bit
// file are each one unit and need no decoding: when the first kMaxIniValue bytes are
// ASCII, they are the value's first units whatever follows.
void StoreValue(std::u16string_view value, const FileEncoding&, IniValue& slot) {
  slot = value.substr(0, kMaxIniValue);
}
void StoreValue(std::string_view value, const FileEncoding& encoding, IniValue& slot) {
  if (slot.AssignIfAscii(value.substr(0, kMaxIniValue))) return;
  std::u16string decoded = Decode(value, encoding);
  if (decoded.size() > kMaxIniValue) decoded.resize(kMaxIniValue);
  slot = decoded;
}

// A header, its blanks dropped, that is "[" a plain section name "]" and nothing
// else: the name is known without cutting it out. The keys of the runs it names
// among `among`, or nullopt when it names none that way (it may still name one with
// blanks inside the brackets, in another letter case than plain ASCII, ...).
template <typename Unit>
std::optional<std::uint64_t> KeysOfPlainHeader(std::basic_string_view<Unit> line, const IniLookup& lookup,
                                               std::uint64_t among) {
  if (line.back() != ']') return std::nullopt;
  std::uint64_t keys = 0;
  for (std::size_t run = 0; run < lookup.Runs(); ++run) {
    const std::u16string_view section = lookup.RunSection(run);
    if ((lookup.RunKeys(run) & among) != 0 && lookup.IsPlainRun(run) && section.size() + 2 == line.size() &&
        SameName(std::basic_string_view<Unit>(line.data() + 1, section.size()), section)) {
      keys |= lookup.RunKeys(run);
    }
  }
  if (keys == 0) return std::nullopt;
  return keys & among;
}

// One line of the file, in the units its encoding is parsed in (in UTF-8 and
// Windows-1252 every byte below 0x80 is the ASCII character itself and no byte of
// another character is one, so those files are parsed on their bytes: the structure
// is all ASCII, and only names that are not ASCII and the values taken are decoded).
class LineReader {
 public:
  LineReader(const IniLookup& lookup, Searches& searches, std::span<std::optional<IniValue>* const> values)
      : lookup_(lookup), searches_(searches), values_(values) {}

  template <typename Unit>
  void Read(std::basic_string_view<Unit> line, const FileEncoding& encoding, bool holdsNul) {
    using View = std::basic_string_view<Unit>;
    encoding_ = &encoding;
    holdsNul_ = holdsNul;
    line = StripBlanks(line);
    if (line.empty()) return;
    if (const std::size_t close = line.front() == '[' ? line.rfind(']') : View::npos; close != View::npos) {
      const std::uint64_t unseen = searches_.Unseen();
      if (const std::optional<std::uint64_t> keys = KeysOfPlainHeader(line, lookup_, unseen)) {
        searches_.EnterSection(*keys);
        return;
      }
      WithComparableName(Clean(line.substr(1, close - 1)), encoding,
                         [&](auto name) { searches_.EnterSection(KeysNamed(lookup_, name, unseen)); });
      return;
    }
    if (!searches_.AnySearching()) return;  // a section no wanted key is in
    if (ReadPlainKey(line)) return;
    const std::size_t equals = line.find('=');
    WithComparableName(Clean(line.substr(0, equals)), encoding, [&](auto name) {
      for (std::uint64_t open = searches_.SearchingNow(); open != 0; open &= open - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(open));
        if (!SameName(name, lookup_.wanted()[i].key)) continue;
        searches_.Decide(i);  // the first key of the name decides, even one without "="
        if (equals != View::npos) Store(i, line.substr(equals + 1));
      }
    });
  }

 private:
  // A key line that starts with a plain name and "=" right after it: then that is the
  // line's name, with no blank to drop (the line's were) and no "=" before. Every
  // open key of the name takes the value; false when no open key starts the line so.
  template <typename Unit>
  bool ReadPlainKey(std::basic_string_view<Unit> line) {
    bool found = false;
    for (std::uint64_t open = searches_.SearchingNow() & lookup_.PlainKeys(); open != 0; open &= open - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(open));
      const std::u16string_view key = lookup_.wanted()[i].key;
      if (key.size() >= line.size() || line[key.size()] != '=' ||
          !SameName(std::basic_string_view<Unit>(line.data(), key.size()), key))
        continue;
      searches_.Decide(i);
      Store(i, line.substr(key.size() + 1));
      found = true;
    }
    return found;
  }

  // The blanks around a name or value dropped; a NUL is rare, and only a line with one
  // needs it looked for.
  template <typename Unit>
  std::basic_string_view<Unit> Clean(std::basic_string_view<Unit> part) const {
    return holdsNul_ ? ini_syntax::Clean(part) : StripBlanks(part);
  }
  // The value runs to the end of the line, whose blanks at the end are gone already.
  template <typename Unit>
  void Store(std::size_t i, std::basic_string_view<Unit> value) const {
    value = holdsNul_ ? ini_syntax::Clean(value) : StripLeadingBlanks(value);
    StoreValue(Unquote(value), *encoding_, values_[i]->emplace());
  }

  const IniLookup& lookup_;
  Searches& searches_;
  std::span<std::optional<IniValue>* const> values_;
  // Of the line being read.
  const FileEncoding* encoding_ = nullptr;
  bool holdsNul_ = false;
};

}  // namespace

void ReadIniValues(std::string_view bytes, const IniLookup& lookup, std::span<std::optional<IniValue>* const> values) {
  if (values.size() != lookup.wanted().size()) throw LookupMisuse("one value slot per wanted key");
  for (std::optional<IniValue>* value : values) value->reset();
  Searches searches(lookup.All());
  // Lines before the first section header belong to a section with the empty name.
  searches.EnterSection(KeysNamed(lookup, std::u16string_view(), searches.Unseen()));
  if (!searches.AnyOpen()) return;
  LineReader reader(lookup, searches, values);
  ForEachLine(bytes, [&](auto line, const FileEncoding& encoding, bool holdsNul) {
    reader.Read(line, encoding, holdsNul);
    return searches.AnyOpen();
  });
}

void ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted,
                   std::span<std::optional<IniValue>* const> values) {
  ReadIniValues(bytes, IniLookup(wanted), values);
}

std::string_view IniWholeLines(std::string_view bytes) {
  const bool bigEndian = bytes.starts_with("\xFE\xFF");
  if (bigEndian || bytes.starts_with("\xFF\xFE")) {
    // The last CR or LF unit, counted in whole units after the byte-order mark.
    for (std::size_t end = 2 + (bytes.size() - 2) / 2 * 2; end >= 4; end -= 2) {
      if (IsLineEnd(Utf16Unit(bytes, end - 2, bigEndian))) return bytes.substr(0, end);
    }
    return bytes.substr(0, 2);
  }
  // In UTF-8 and Windows-1252 alike no byte of another character is a CR or LF.
  const std::size_t last = bytes.find_last_of("\r\n");
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace gateway
