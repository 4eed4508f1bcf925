#pragma once
// The keys one read of an initialisation file looks for (gateway/IniFile.h), prepared
// before the read: for the library's own keys at compile time, so that a send spends
// nothing on it. The keys come section by section; a header is compared once with
// each run of keys that share a section. A name that is plain ASCII, nearly every
// one, is matched right at the start of a line (see IniFile.cpp).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "IniSyntax.h"
#include "gateway/IniFile.h"

namespace gateway {

// A caller's mistake in asking for keys. Its text is a literal: the standard library's
// exceptions that carry a string bring a second string implementation into the DLL.
class LookupMisuse : public std::exception {
 public:
  explicit LookupMisuse(const char* text) noexcept : text_(text) {}
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

class IniLookup {
 public:
  static constexpr std::size_t kMaxKeys = 64;

  constexpr explicit IniLookup(std::span<const IniKey> wanted) : wanted_(wanted) {
    if (wanted.size() > kMaxKeys) throw LookupMisuse("an INI lookup asks for more than 64 keys");
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (runs_ == 0 || !SameText(wanted[i].section, RunSection(runs_ - 1))) {
        if (IsPlainName(wanted[i].section, false)) plainRuns_ |= Bit(runs_);
        ++runs_;
      }
      runKeys_[runs_ - 1] |= Bit(i);
      if (IsPlainName(wanted[i].key, true)) plainKeys_ |= Bit(i);
    }
  }

  std::span<const IniKey> wanted() const { return wanted_; }
  // One bit for each wanted key.
  std::uint64_t All() const { return wanted_.size() == kMaxKeys ? ~std::uint64_t{0} : Bit(wanted_.size()) - 1; }

  std::size_t Runs() const { return runs_; }
  // The section of a run, named by its first key.
  constexpr std::u16string_view RunSection(std::size_t run) const {
    return wanted_[static_cast<std::size_t>(std::countr_zero(runKeys_[run]))].section;
  }
  // The keys of one run, one bit apiece.
  std::uint64_t RunKeys(std::size_t run) const { return runKeys_[run]; }

  // Names matched at a line's start: each unit ASCII and not NUL, no blank at either
  // end, and for a key no "=" (the first "=" of a line ends its name).
  bool IsPlainRun(std::size_t run) const { return (plainRuns_ >> run & 1) != 0; }
  std::uint64_t PlainKeys() const { return plainKeys_; }

 private:
  static constexpr std::uint64_t Bit(std::size_t i) { return std::uint64_t{1} << i; }

  // Exactly the same text, which one view of a name settles at once (views of
  // different names are not compared by address at compile time).
  static constexpr bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    return (!std::is_constant_evaluated() && a.data() == b.data()) || a == b;
  }
  static constexpr bool IsPlainName(std::u16string_view name, bool isKey) {
    if (!name.empty() && (ini_syntax::IsIniBlank(name.front()) || ini_syntax::IsIniBlank(name.back()))) return false;
    for (const char16_t unit : name) {
      if (unit == 0 || unit >= 0x80 || (isKey && unit == u'=')) return false;
    }
    return true;
  }

  std::span<const IniKey> wanted_;
  std::uint64_t runKeys_[kMaxKeys] = {};  // the keys of each run; only the first runs_ are used
  std::size_t runs_ = 0;
  std::uint64_t plainRuns_ = 0;  // one bit per run
  std::uint64_t plainKeys_ = 0;  // one bit per key
};

// As ReadIniValues of gateway/IniFile.h, for keys prepared before.
void ReadIniValues(std::string_view bytes, const IniLookup& lookup, std::span<std::optional<IniValue>* const> values);

}  // namespace gateway
