#pragma once
// The reply half of the HTTP client, as a pure function of the bytes the gateway
// sends: no socket, no clock. The socket side (HttpClient) and tests and fuzzers
// all feed it through ByteSource.
//
// Fuzzing entry point: ReadReply over the bytes (tests/fixtures/BytesSource.h). For every input it must
// either return a text or throw http::Failure; it reads at most what the limits
// in http/Limits.h allow and never asks the source again after it returned 0.
#include <string>

#include "http/ByteSource.h"

namespace http {

// Reads one reply and returns its body as text, or throws Failure with the text
// the send operation reports:
//  - status and header lines are 7-bit text up to LF, a CR before it dropped;
//    empty lines before a status line are skipped (each counts as a head line);
//    interim replies (every 1xx but 101) are skipped, each time they come, within
//    the head limits; 101 is a final reply and fails by its status;
//  - a non-empty Location (status other than 201), or a status outside 200-299:
//    the body is read to its end and the status line as received is the failure
//    (bytes above 127 in it shown as "?"); a failure while reading that body
//    gives way to the status line, which says more;
//  - 204: the empty text; other 2xx: the body by chunked (when any
//    Transfer-Encoding field lists it), Content-Length or close, decoded by the
//    charset of Content-Type (UTF-8, ISO-8859-1, windows-1252, US-ASCII as
//    windows-1252 by the library's tables; other registered names by the system's
//    converter; anything else as ISO-8859-1), a byte-order mark at its start dropped;
//  - "Connection Closed Gracefully." when the peer closes before the head is
//    complete, inside a chunked body or before the Content-Length is reached; "Max line length exceeded.",
//    "Max header count exceeded.", "Max header size exceeded.",
//    "Max body size exceeded." past the limits; "Invalid chunk size.";
//    "Invalid chunk data." when a chunk's data is not followed by a line break;
//    "Conflicting Content-Length." when Content-Length fields (or the elements of
//    their lists) differ.
std::u16string ReadReply(ByteSource& source);

}  // namespace http
