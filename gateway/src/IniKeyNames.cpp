// The key names of one section, for diagnostics: never linked into a send.
#include <vector>

#include "IniSyntax.h"
#include "gateway/IniFile.h"

namespace gateway {
namespace {

using namespace ini_syntax;

// The names of the key lines of one section, decoded; a name starting with ";" is a comment.
template <typename Unit>
void CollectKeyName(std::basic_string_view<Unit> line, const FileEncoding& encoding, std::u16string_view section,
                    bool& inSection, bool& sectionSeen, std::vector<std::u16string>& names) {
  using View = std::basic_string_view<Unit>;
  line = StripBlanks(line);
  if (line.empty()) return;
  if (const std::size_t close = line.front() == '[' ? line.rfind(']') : View::npos; close != View::npos) {
    const std::u16string name = Decode(Clean(line.substr(1, close - 1)), encoding);
    inSection = !sectionSeen && SameName(std::u16string_view(name), section);
    sectionSeen = sectionSeen || inSection;
    return;
  }
  if (!inSection) return;
  std::u16string name = Decode(Clean(line.substr(0, line.find('='))), encoding);
  if (name.empty() || name.front() == u';') return;
  for (const std::u16string& known : names) {
    if (SameName(std::u16string_view(known), name)) return;
  }
  names.push_back(std::move(name));
}

}  // namespace

std::vector<std::u16string> ReadIniKeyNames(std::string_view bytes, std::u16string_view section) {
  std::vector<std::u16string> names;
  bool inSection = section.empty();  // lines before the first header are in the section without a name
  bool sectionSeen = inSection;
  ForEachLine(bytes, [&](auto line, const FileEncoding& encoding, bool) {
    CollectKeyName(line, encoding, section, inSection, sectionSeen, names);
    return true;
  });
  return names;
}

}  // namespace gateway
