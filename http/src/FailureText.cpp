// Every text of a failed exchange, in one place: the outcome texts are the
// library's interface, and each reason has its text here. Socket error
// descriptions come from the one table in platform/SocketErrorTable.h.
#include <string>

#include "http/Failure.h"
#include "platform/SocketErrorTable.h"
#include "platform/Tls.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace http {
namespace {

// One table row. The text is a view, so looking up a description copies nothing.
struct Description {
  int number;
  std::string_view text;
};

// Keeps the number and the description of each row and drops the two columns between them, so the
// names in those need not be defined here.
#define MIVORA_DESCRIPTION_ROW(number, error, otherError, description) {number, description},
constexpr Description kDescriptions[] = {MIVORA_SOCKET_ERRORS(MIVORA_DESCRIPTION_ROW)};
#undef MIVORA_DESCRIPTION_ROW

// The cause arrives as the plain int that a Failure carries and is cast back to the enum it was
// made from.
std::u16string_view TlsText(int cause) {
  using Cause = platform::TlsError::Cause;
  switch (static_cast<Cause>(cause)) {
    case Cause::kUntrustedIssuer: return u"TLS: certificate issuer not trusted.";
    case Cause::kExpired: return u"TLS: certificate expired or not yet valid.";
    case Cause::kWrongName: return u"TLS: certificate does not match the host name.";
    case Cause::kRejected: return u"TLS: certificate not accepted.";
    case Cause::kPlainHttp: return u"TLS: the server answered in plain HTTP.";
    case Cause::kClosed: return u"TLS: the server closed the connection during the handshake.";
    case Cause::kHandshake: return u"TLS: handshake failed.";
    case Cause::kBroken: return u"TLS: invalid data from the server.";
    case Cause::kTruncated: return u"TLS: the connection was cut before the reply ended.";
    case Cause::kSend: return u"TLS: the request could not be encrypted.";
    // Leaves the switch for the text after it, which also answers a number that matches no cause.
    case Cause::kSystem: break;
  }
  return u"TLS: not available on this system.";
}

// "Socket Error # 10061" CR LF "Connection refused."
std::u16string SocketText(int number) {
  // A number the table lacks has an empty description, so the text then ends right after the CR
  // LF.
  return text::Join({u"Socket Error # ", text::DecodeLatin1(std::to_string(number)), u"\r\n",
                     text::DecodeLatin1(SocketErrorDescription(number))});
}

// The status line as received, 7-bit: anything above shown as "?".
std::u16string StatusText(std::string_view line) {
  std::u16string shown(line.size(), u'?');
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Where char is signed, byte 0xE9 would be -23 and pass the test below; as unsigned char it is
    // 233 and stays "?".
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80) shown[i] = byte;
  }
  return shown;
}

}  // namespace

std::string_view SocketErrorDescription(int number) {
  for (const Description& d : kDescriptions) {
    if (d.number == number) return d.text;
  }
  return {};
}

// Builds the text anew on each call. What number_ means depends on reason_: a socket error number
// for kSocketError, a TLS cause for kTls.
std::u16string Failure::message() const {
  switch (reason_) {
    case Reason::kSocketError: return SocketText(number_);
    case Reason::kConnectTimeout: return u"Connect timed out.";
    case Reason::kReadTimeout: return u"Read timed out.";
    case Reason::kStatus: return StatusText(statusLine_);
    case Reason::kClosedGracefully: return u"Connection Closed Gracefully.";
    case Reason::kMaxLineLength: return u"Max line length exceeded.";
    case Reason::kMaxHeaderCount: return u"Max header count exceeded.";
    case Reason::kMaxHeaderSize: return u"Max header size exceeded.";
    case Reason::kMaxBodySize: return u"Max body size exceeded.";
    case Reason::kInvalidChunkSize: return u"Invalid chunk size.";
    case Reason::kInvalidChunkData: return u"Invalid chunk data.";
    case Reason::kConflictingContentLength: return u"Conflicting Content-Length.";
    case Reason::kTls: return std::u16string(TlsText(number_));
  }
  return {};
}

}  // namespace http
