#include "HeadFields.h"

#include "http/Failure.h"
#include "http/Limits.h"

namespace http {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Beyond nine digits a code cannot be in any range the client accepts.
constexpr std::size_t kMaxStatusDigits = 9;

}  // namespace

void HeadBudget::Take(std::string_view line) {
  if (++lines_ > kMaxHeaderLines) throw Failure(u"Max header count exceeded.");
  bytes_ += line.size();
  if (bytes_ > kMaxHeaderBytes) throw Failure(u"Max header size exceeded.");
}

bool HeaderFields::Read(ReplyReader& reader, HeadBudget& budget) {
  std::string line;
  for (;;) {
    if (!reader.ReadLine(line)) return false;
    if (line.empty()) return true;
    budget.Take(line);
    if (IsSpaceOrTab(line.front())) {
      if (!fields_.empty()) {
        std::string& value = fields_.back().second;
        const std::string_view more = TrimBlanks(line);
        if (!value.empty() && !more.empty()) value.push_back(' ');
        value.append(more);
      }
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view view(line);
    fields_.emplace_back(std::string(TrimBlanks(view.substr(0, colon))),
                         std::string(TrimBlanks(view.substr(colon + 1))));
  }
}

std::optional<std::string_view> HeaderFields::Find(std::string_view name) const {
  for (const auto& [fieldName, value] : fields_) {
    if (EqualsIgnoringCase(fieldName, name)) return std::string_view(value);
  }
  return std::nullopt;
}

std::vector<std::string_view> HeaderFields::FindAll(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [fieldName, value] : fields_) {
    if (EqualsIgnoringCase(fieldName, name)) values.emplace_back(value);
  }
  return values;
}

int ParseStatusCode(std::string_view statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return -1;
  std::string_view code = statusLine.substr(space + 1);
  code = code.substr(0, code.find(' '));
  if (code.empty() || code.size() > kMaxStatusDigits) return -1;
  int value = 0;
  for (const char c : code) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view what) {
  if (what.size() > text.size()) return false;
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
    if (EqualsIgnoringCase(text.substr(i, what.size()), what)) return true;
  }
  return false;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace http
