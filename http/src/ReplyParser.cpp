#include "http/ReplyParser.h"

#include <optional>
#include <utility>

#include "BodyCharset.h"
#include "HeadFields.h"
#include "ReplyBody.h"
#include "ReplyReader.h"
#include "http/Failure.h"

namespace http {
namespace {

constexpr int kSwitchingProtocols = 101;
constexpr int kCreated = 201;
constexpr int kNoContent = 204;

// An interim reply (100 Continue, 102 Processing, 103 Early Hints...) comes before
// the final one and says nothing of it. 101 is not one: it would switch the
// connection to a protocol the client never asked for, so it is the final reply
// and fails as a status outside 2xx.
bool IsInterim(int status) { return status >= 100 && status < 200 && status != kSwitchingProtocols; }

// Into the caller's head, which is large (the fields are kept inline): returning it
// would copy it.
void ReadFinalHead(ReplyReader& reader, HeadBudget& budget, ReplyHead& head) {
  for (;;) {
    // Empty lines before a status line (a stray CR LF after an interim reply, sent by
    // real servers) are skipped. Each counts as a head line: a peer that sends nothing
    // else is stopped by the head limits.
    std::string_view statusLine;
    do {
      if (!reader.ReadLine(statusLine)) ClosedGracefully();
      budget.Take(statusLine);
    } while (statusLine.empty());
    head.statusLine = statusLine;
    head.status = ParseStatusCode(head.statusLine);
    if (!head.fields.Read(reader, budget)) ClosedGracefully();
    if (!IsInterim(head.status)) return;
    head.fields.Clear();  // an interim reply's fields say nothing of the final one
  }
}

bool IsFailureByStatus(const ReplyHead& head) {
  const std::optional<std::string_view> location = head.fields.Find(UsedField::kLocation);
  if (head.status != kCreated && location && !location->empty()) return true;
  return head.status < 200 || head.status > 299;
}

}  // namespace

std::u16string ReadReply(ByteSource& source) {
  ReplyReader reader(source);
  HeadBudget budget;
  ReplyHead head;
  ReadFinalHead(reader, budget, head);
  if (IsFailureByStatus(head)) {
    try {
      ReadBody(reader, budget, head);
    } catch (const Failure&) {
      // The status is known already and the connection is dropped after it anyway.
    }
    throw Failure::Status(std::move(head.statusLine));
  }
  if (head.status == kNoContent) return {};
  const std::string body = ReadBody(reader, budget, head);
  return DecodeBody(body, CharsetOf(head.fields.Find(UsedField::kContentType)));
}

}  // namespace http
