#include "HeadFields.h"

#include <cstring>

#include "http/Failure.h"
#include "http/Limits.h"

namespace http {
namespace {

// Beyond nine digits a code cannot be in any range the client accepts.
constexpr std::size_t kMaxStatusDigits = 9;

}  // namespace

void HeadBudget::Exceeded() const {
  if (lines_ > kMaxHeaderLines) throw Failure(Reason::kMaxHeaderCount);
  throw Failure(Reason::kMaxHeaderSize);
}

void FieldBytes::AppendToHeap(std::string_view bytes) {
  if (heap_.empty()) heap_.assign(inline_, size_);
  heap_.append(bytes);
  size_ += bytes.size();
}

namespace {

// The used field of that name (letter case ignored): their names differ in length, so
// a name is compared with one of them at most.
std::optional<UsedField> UsedFieldNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    UsedField kind;
  };
  static constexpr Named kUsed[] = {{"Location", UsedField::kLocation},
                                    {"Content-Type", UsedField::kContentType},
                                    {"Content-Length", UsedField::kContentLength},
                                    {"Transfer-Encoding", UsedField::kTransferEncoding}};
  for (const Named& used : kUsed) {
    if (name.size() == used.name.size()) {
      if (EqualsIgnoringCase(name, used.name)) return used.kind;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

bool HeaderFields::Read(ReplyReader& reader, HeadBudget& budget) {
  std::string_view line;
  for (;;) {
    if (!reader.ReadLine(line)) return false;
    if (line.empty()) return true;
    budget.Take(line);
    if (IsSpaceOrTab(line.front())) {
      if (lastKept_) {
        // The value of the field before is the last thing in bytes_, so it grows in place.
        Field& field = fields_[count_ - 1];
        const std::string_view more = TrimBlanks(line);
        if (field.valueSize > 0 && !more.empty()) {
          bytes_.Append(" ");
          ++field.valueSize;
        }
        bytes_.Append(more);
        field.valueSize += static_cast<std::uint32_t>(more.size());
      }
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::optional<UsedField> kind = UsedFieldNamed(TrimBlanks(line.substr(0, colon)));
    lastKept_ = kind.has_value();
    if (!kind) continue;
    if (count_ == fields_.size()) throw Failure(Reason::kMaxHeaderCount);  // the budget stops it first
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    Field& field = fields_[count_++];
    field.kind = *kind;
    kinds_ |= KindBit(*kind);
    field.value = static_cast<std::uint32_t>(bytes_.size());
    field.valueSize = static_cast<std::uint32_t>(value.size());
    bytes_.Append(value);
  }
}

int ParseStatusCode(std::string_view statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return -1;
  // The code runs to the next space or the end; read as it is looked for.
  std::size_t digits = 0;
  int value = 0;
  for (std::size_t i = space + 1; i < statusLine.size() && statusLine[i] != ' '; ++i) {
    const char c = statusLine[i];
    if (c < '0' || c > '9' || ++digits > kMaxStatusDigits) return -1;
    value = value * 10 + (c - '0');
  }
  return digits == 0 ? -1 : value;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view what) {
  if (what.size() > text.size()) return false;
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
    if (EqualsIgnoringCase(text.substr(i, what.size()), what)) return true;
  }
  return false;
}

}  // namespace http
