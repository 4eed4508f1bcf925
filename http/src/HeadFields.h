#pragma once
// The head of a reply: status line and header fields, read within the header
// limits, which count every head line of the reply together (interim replies and
// chunked trailers included), so a peer that repeats "100 Continue" or sends
// header lines without end is stopped as surely as one with one huge head.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ReplyReader.h"

namespace http {

// Lines and bytes of head lines left for the rest of one reply.
class HeadBudget {
 public:
  void Take(std::string_view line);

 private:
  std::size_t lines_ = 0;
  std::size_t bytes_ = 0;
};

class HeaderFields {
 public:
  // Reads field lines up to the empty line; a line starting with a blank continues
  // the field before it, a line without a colon is ignored. False when the peer
  // closed first.
  bool Read(ReplyReader& reader, HeadBudget& budget);
  // The first field of that name (letter case ignored), its value trimmed.
  std::optional<std::string_view> Find(std::string_view name) const;
  // Every field of that name, in the order received: one list spread over several lines.
  std::vector<std::string_view> FindAll(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct ReplyHead {
  std::string statusLine;  // as received, without CR LF
  int status = -1;         // -1 when the line has no numeric code
  HeaderFields fields;
};

// The code after the first space, when it is all digits; -1 otherwise.
int ParseStatusCode(std::string_view statusLine);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool ContainsIgnoringCase(std::string_view text, std::string_view what);
std::string_view TrimBlanks(std::string_view text);

}  // namespace http
