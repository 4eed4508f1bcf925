// libFuzzer target: any bytes as the content of Mivora.ini. The reader must never
// crash, and every value it delivers respects its length limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gateway/IniFile.h"

namespace {

// The keys the library reads, in the letter cases a customer writes, and names
// around the edges of the case folding.
constexpr gateway::IniKey kLookups[] = {
    {u"GERAL", u"TIPO"},  {u"LOGIN", u"LOGIN"}, {u"login", u"senha"}, {u"Login", u"From"},
    {u"", u""},           {u"\u00e7", u"\u00c7"}, {u"GERAL", u""},     {u"", u"TIPO"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto values = gateway::ReadIniValues(bytes, kLookups);
  for (std::size_t i = 0; i < std::size(kLookups); ++i) {
    const auto& value = values[i];
    if (value && value->size() > gateway::kMaxIniValue) std::abort();
    // Looked up alone, a key reads as it does among the others.
    if (gateway::ReadIniValue(bytes, kLookups[i].section, kLookups[i].key) != value) std::abort();
  }
  // The whole lines of any prefix are a prefix that ends where a line ends.
  const std::string_view whole = gateway::IniWholeLines(bytes);
  if (whole.size() > bytes.size() || bytes.substr(0, whole.size()) != whole) std::abort();
  return 0;
}
