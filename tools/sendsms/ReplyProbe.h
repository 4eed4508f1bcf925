#pragma once
// The one request sendsms --check sends the gateway, and what it reads of the reply.
#include <cstddef>
#include <string>

#include "platform/Stream.h"

namespace sendsms {

// The most of the reply that is read: the status line and the start of the body.
inline constexpr std::size_t kProbeReplyBytes = 8192;

// A request that cannot send a message and carries no account: the gateway's path
// with no query, in the library's own request head, asking the server to close the
// connection after the reply, so that the reply's end is the connection's.
std::string ProbeRequestHead(const std::string& host);

// Reads the reply into `reply` until the peer closes, kProbeReplyBytes, or the end of
// a body whose length the head gives. Throws what the stream throws (a timeout among
// them); `reply` then holds what came before.
void ReadProbeReply(platform::Stream& stream, platform::Deadline deadline, std::string& reply);

// The reply's first line, its CR dropped and bytes above 127 shown as "?"; empty
// until a whole line came.
std::string StatusLine(const std::string& reply);

// A body that holds an HTML document: a proxy's or a sign-in page in the gateway's place.
bool LooksLikeWebPage(const std::string& reply);

}  // namespace sendsms
