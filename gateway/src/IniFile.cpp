#include "gateway/IniFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <type_traits>

#include "IniSyntax.h"

namespace gateway {
namespace {

using namespace ini_syntax;

// A caller's mistake in asking for keys. Its text is a literal: the standard library's
// exceptions that carry a string bring a second string implementation into the DLL.
class LookupMisuse : public std::exception {
 public:
  explicit LookupMisuse(const char* text) noexcept : text_(text) {}
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

// Where the search for the wanted keys stands, one bit per key.
class Searches {
 public:
  explicit Searches(std::size_t count) {
    if (count > 64) throw LookupMisuse("an INI lookup asks for more than 64 keys");
    all_ = count == 64 ? ~std::uint64_t{0} : Bit(count) - 1;
  }

  bool AnyOpen() const { return decided_ != all_; }
  bool AnySearching() const { return SearchingNow() != 0; }
  // One bit for each key still searched for in the current section.
  std::uint64_t SearchingNow() const { return inSection_ & ~decided_; }

  // The key's search is over, found or missing.
  void Decide(std::size_t i) { decided_ |= Bit(i); }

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
  static std::uint64_t Bit(std::size_t i) { return std::uint64_t{1} << i; }

  std::uint64_t all_ = 0;          // one bit for each wanted key
  std::uint64_t sectionSeen_ = 0;  // the section has begun (only the first of that name is searched)
  std::uint64_t inSection_ = 0;    // the current section is that first one
  std::uint64_t decided_ = 0;
};

// The wanted keys in runs of one section name each (keys are asked for section by
// section), so that a header's name is compared once with each run, not with each key.
class SectionRuns {
 public:
  explicit SectionRuns(std::span<const IniKey> wanted) : wanted_(wanted) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (count_ == 0 || !SameSection(wanted[i].section, wanted[first_[count_ - 1]].section)) {
        first_[count_] = static_cast<std::uint8_t>(i);
        keys_[count_++] = 0;
      }
      keys_[count_ - 1] |= std::uint64_t{1} << i;
    }
  }

  // The keys among `among` whose section has that name.
  template <typename Name>
  std::uint64_t KeysNamed(Name name, std::uint64_t among) const {
    std::uint64_t keys = 0;
    for (std::size_t run = 0; run < count_; ++run) {
      if ((keys_[run] & among) != 0 && SameName(name, wanted_[first_[run]].section)) keys |= keys_[run];
    }
    return keys & among;
  }

 private:
  // Exactly the same text, which one view of a name settles at once.
  static bool SameSection(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && (a.data() == b.data() || a == b);
  }

  std::span<const IniKey> wanted_;
  // Only the first count_ of each are ever read; a lookup asks for at most 64 keys
  // (Searches refuses more before these are built).
  std::uint8_t first_[64];  // the first key of each run, which names its section
  std::uint64_t keys_[64];  // the keys of each run, one bit apiece
  std::size_t count_ = 0;
};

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

// One line of the file, in the units its encoding is parsed in (in UTF-8 and
// Windows-1252 every byte below 0x80 is the ASCII character itself and no byte of
// another character is one, so those files are parsed on their bytes: the structure
// is all ASCII, and only names that are not ASCII and the values taken are decoded).
template <typename Unit>
void ReadLine(std::basic_string_view<Unit> line, const FileEncoding& encoding, bool holdsNul,
              std::span<const IniKey> wanted, const SectionRuns& sections, Searches& searches,
              std::span<std::optional<IniValue>* const> values) {
  using View = std::basic_string_view<Unit>;
  line = StripBlanks(line);
  if (line.empty()) return;
  // A NUL is rare: the parts of a line without one need only their blanks dropped.
  const auto clean = [holdsNul](View part) { return holdsNul ? Clean(part) : StripBlanks(part); };
  if (const std::size_t close = line.front() == '[' ? line.rfind(']') : View::npos; close != View::npos) {
    WithComparableName(clean(line.substr(1, close - 1)), encoding,
                       [&](auto name) { searches.EnterSection(sections.KeysNamed(name, searches.Unseen())); });
    return;
  }
  if (!searches.AnySearching()) return;  // a section no wanted key is in
  const std::size_t equals = line.find('=');
  WithComparableName(clean(line.substr(0, equals)), encoding, [&](auto name) {
    for (std::uint64_t open = searches.SearchingNow(); open != 0; open &= open - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(open));
      if (!SameName(name, wanted[i].key)) continue;
      searches.Decide(i);  // the first key of the name decides, even one without "="
      if (equals != View::npos) StoreValue(Unquote(clean(line.substr(equals + 1))), encoding, values[i]->emplace());
    }
  });
}

void ReadLines(std::string_view bytes, std::span<const IniKey> wanted, const SectionRuns& sections, Searches& searches,
               std::span<std::optional<IniValue>* const> values) {
  if (!searches.AnyOpen()) return;
  ForEachLine(bytes, [&](auto line, const FileEncoding& encoding, bool holdsNul) {
    ReadLine(line, encoding, holdsNul, wanted, sections, searches, values);
    return searches.AnyOpen();
  });
}

}  // namespace

void ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted,
                   std::span<std::optional<IniValue>* const> values) {
  if (values.size() != wanted.size()) throw LookupMisuse("one value slot per wanted key");
  for (std::optional<IniValue>* value : values) value->reset();
  Searches searches(wanted.size());
  const SectionRuns sections(wanted);
  // Lines before the first section header belong to a section with the empty name.
  searches.EnterSection(sections.KeysNamed(std::u16string_view(), searches.Unseen()));
  ReadLines(bytes, wanted, sections, searches, values);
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
