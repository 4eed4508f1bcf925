// The keys of Mivora.ini the library does not read, for sendsms --check: apart from
// Configuration.cpp so that a send never links it.
#include <algorithm>
#include <iterator>

#include "ConfigurationKeys.h"
#include "gateway/Configuration.h"
#include "platform/FileSystem.h"

namespace gateway {
namespace {

// Names match without regard to ASCII letter case, as the reader's do.
bool SameKey(std::u16string_view a, std::u16string_view b) {
  const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

}  // namespace

std::vector<UnknownKey> ReadUnknownKeys() {
  std::vector<UnknownKey> unknown;
  const platform::WorkingDirectoryFile read(kFileName, kMaxIniFileBytes);
  if (!read.present()) return unknown;
  const std::string_view bytes = read.truncated() ? IniWholeLines(read.content()) : read.content();
  for (const std::u16string_view section : kSections) {
    for (std::u16string& key : ReadIniKeyNames(bytes, section)) {
      const bool known = std::any_of(std::begin(kWanted), std::end(kWanted), [&](const IniKey& wanted) {
        return wanted.section == section && SameKey(wanted.key, key);
      });
      if (!known) unknown.push_back({section, std::move(key)});
    }
  }
  return unknown;
}

std::vector<std::u16string_view> KnownKeys(std::u16string_view section) {
  std::vector<std::u16string_view> keys;
  for (const IniKey& wanted : kWanted) {
    if (wanted.section == section) keys.push_back(wanted.key);
  }
  return keys;
}

}  // namespace gateway
