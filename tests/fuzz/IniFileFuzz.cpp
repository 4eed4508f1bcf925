// libFuzzer target: any bytes as the content of Mivora.ini. The reader must never
// crash, and every value it delivers respects its length limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gateway/IniFile.h"

namespace {

struct Lookup {
  std::u16string_view section;
  std::u16string_view key;
};

// The keys the library reads, in the letter cases a customer writes, and names
// around the edges of the case folding.
constexpr Lookup kLookups[] = {
    {u"GERAL", u"TIPO"},  {u"LOGIN", u"LOGIN"}, {u"login", u"senha"}, {u"Login", u"From"},
    {u"", u""},           {u"\u00e7", u"\u00c7"}, {u"GERAL", u""},     {u"", u"TIPO"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto ini = gateway::IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const Lookup& lookup : kLookups) {
    const auto value = ini.Value(lookup.section, lookup.key);
    if (value && value->size() > gateway::kMaxIniValue) std::abort();
  }
  return 0;
}
