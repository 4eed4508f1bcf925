#pragma once
// The head of a reply: status line and header fields, read within the header
// limits, which count every head line of the reply together (interim replies and
// chunked trailers included), so a peer that repeats "100 Continue" or sends
// header lines without end is stopped as surely as one with one huge head.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ReplyReader.h"
#include "http/Limits.h"

namespace http {

// Inline: it runs for every field a reply's head is searched for.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // names nearly always come in the letter case they are asked in
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Lines and bytes of head lines left for the rest of one reply.
class HeadBudget {
 public:
  // Inline: it runs for every head line, and only a line over a limit leaves it.
  void Take(std::string_view line) {
    bytes_ += line.size();
    if (++lines_ > kMaxHeaderLines || bytes_ > kMaxHeaderBytes) Exceeded();
  }

 private:
  [[noreturn]] void Exceeded() const;  // the failure of the limit gone over, the count first

  std::size_t lines_ = 0;
  std::size_t bytes_ = 0;
};

// Bytes appended one after another; the first kInline of them need no allocation,
// which holds the few short fields of a real reply.
class FieldBytes {
 public:
  std::size_t size() const { return size_; }
  const char* data() const { return heap_.empty() ? inline_ : heap_.data(); }
  // Inline: it runs for every name and value of a head.
  void Clear() {
    heap_.clear();
    size_ = 0;
  }
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (heap_.empty() && size_ + bytes.size() <= kInline) {
      std::memcpy(inline_ + size_, bytes.data(), bytes.size());
      size_ += bytes.size();
    } else {
      AppendToHeap(bytes);
    }
  }

 private:
  void AppendToHeap(std::string_view bytes);

  static constexpr std::size_t kInline = 512;
  char inline_[kInline];  // only the first size_ bytes are ever read
  std::string heap_;      // all the bytes, once they outgrow inline_
  std::size_t size_ = 0;
};

// The fields the client acts on; every other field of a reply is read past.
enum class UsedField : std::uint8_t { kLocation, kContentType, kContentLength, kTransferEncoding };

class HeaderFields {
 public:
  // Reads field lines up to the empty line, keeping only the used fields; a line
  // starting with a blank continues the field before it (kept or not), a line
  // without a colon is ignored. False when the peer closed first.
  bool Read(ReplyReader& reader, HeadBudget& budget);
  // No fields, as before the first Read.
  void Clear() {
    bytes_.Clear();
    count_ = 0;
    kinds_ = 0;
    lastKept_ = false;
  }
  // The first field of that kind, its value trimmed.
  std::optional<std::string_view> Find(UsedField kind) const {
    if (!Has(kind)) return std::nullopt;
    for (std::size_t i = 0; i < count_; ++i) {
      if (fields_[i].kind == kind) return View(fields_[i]);
    }
    return std::nullopt;
  }
  // Calls visit with the value of every field of that kind, in the order received:
  // one list spread over several lines. Nothing is collected, so nothing allocated.
  template <class Visit>
  void ForEachValue(UsedField kind, Visit visit) const {
    if (!Has(kind)) return;
    for (std::size_t i = 0; i < count_; ++i) {
      if (fields_[i].kind == kind) visit(View(fields_[i]));
    }
  }

 private:
  // An offset into bytes_, which holds the values one after another.
  struct Field {
    std::uint32_t value, valueSize;
    UsedField kind;
  };
  // Whether a field of that kind came: most replies have no Location and no
  // Transfer-Encoding, and asking for them then looks at no field.
  bool Has(UsedField kind) const { return (kinds_ & KindBit(kind)) != 0; }
  static std::uint8_t KindBit(UsedField kind) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }
  std::string_view View(const Field& field) const {
    return std::string_view(bytes_.data() + field.value, field.valueSize);
  }

  FieldBytes bytes_;
  // The head budget lets no reply have more field lines than this.
  std::array<Field, kMaxHeaderLines> fields_;  // only the first count_ are ever read
  std::size_t count_ = 0;
  std::uint8_t kinds_ = 0;  // one bit for each kind among the fields
  bool lastKept_ = false;   // the last field line was a used field, which a continuation line extends
};

struct ReplyHead {
  std::string statusLine;  // as received, without CR LF
  int status = -1;         // -1 when the line has no numeric code
  HeaderFields fields;
};

// The code after the first space, when it is all digits; -1 otherwise.
int ParseStatusCode(std::string_view statusLine);
bool ContainsIgnoringCase(std::string_view text, std::string_view what);

inline bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace http
