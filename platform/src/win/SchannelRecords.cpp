// The record layer of a Schannel session: requests encrypted in records of the
// agreed size, replies decrypted as they arrive, and the server's post-handshake
// messages handed back to the handshake as DecryptMessage asks.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Tls.h"
#include "win/SchannelSession.h"
#include "win/TlsFailure.h"

namespace platform::schannel {
namespace {

using Cause = TlsError::Cause;

constexpr std::size_t kReadPiece = 16 * 1024 + 512;  // one TLS record and its overhead
constexpr unsigned char kAlertRecord = 21;           // a TLS 1.2 record's content type, in the clear

}  // namespace

void SchannelSession::SendAll(std::string_view bytes, Deadline deadline) {
  lastDeadline_ = deadline;
  const bool wasSound = sound_;
  sound_ = false;  // again once every byte is out
  std::string record;
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), sizes_.cbMaximumMessage);
    record.assign(sizes_.cbHeader + piece + sizes_.cbTrailer, '\0');
    std::memcpy(record.data() + sizes_.cbHeader, bytes.data(), piece);
    SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                            {static_cast<unsigned long>(piece), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                            {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + piece},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    if (sspi_.Encrypt(&context_.handle, &description) != SEC_E_OK) Fail(Cause::kSend);
    // The trailer may come out shorter than its room.
    transport_.SendAll(std::string_view(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer),
                       deadline);
    bytes.remove_prefix(piece);
  }
  sound_ = wasSound;
}

std::size_t SchannelSession::Receive(char* buffer, std::size_t size, Deadline deadline) {
  lastDeadline_ = deadline;
  // Checked before every read, as on a plain connection.
  if (Now() >= deadline) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  const bool wasSound = sound_;
  sound_ = false;  // again once this read has ended well
  const std::size_t got = ReceivePlain(buffer, size, deadline);
  sound_ = wasSound;
  return got;
}

std::size_t SchannelSession::ReceivePlain(char* buffer, std::size_t size, Deadline deadline) {
  for (;;) {
    if (plainTaken_ < plain_.size()) {
      const std::size_t n = std::min(size, plain_.size() - plainTaken_);
      std::memcpy(buffer, plain_.data() + plainTaken_, n);
      plainTaken_ += n;
      return n;
    }
    if (closeReceived_) return 0;
    // Whoever sits on the path can end the stream; only the server's alert ends it for sure.
    if (incoming_.empty() && !ReadMore(deadline)) Fail(Cause::kTruncated);
    const bool alertRecord = static_cast<unsigned char>(incoming_.front()) == kAlertRecord;
    SecBuffer buffers[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = sspi_.Decrypt(&context_.handle, &description);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (!ReadMore(deadline)) Fail(Cause::kTruncated);  // a record cut off at the close
      continue;
    }
    if (status == SEC_I_CONTEXT_EXPIRED) {  // the server's closing alert
      closeReceived_ = true;
      continue;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) Fail(Cause::kBroken);
    // The data was decrypted in place: copied out before the buffer moves on.
    plain_.clear();
    plainTaken_ = 0;
    const SecBuffer* extra = nullptr;
    for (const SecBuffer& b : buffers) {
      if (b.BufferType == SECBUFFER_DATA && b.pvBuffer != nullptr) {
        plain_.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
      }
      if (b.BufferType == SECBUFFER_EXTRA) extra = &b;
    }
    KeepExtra(extra);
    if (status == SEC_E_OK && plain_.empty() && alertRecord) {
      // Wine 8's Schannel reports the closing alert so (an authentic alert that was
      // no error) instead of SEC_I_CONTEXT_EXPIRED.
      closeReceived_ = true;
      continue;
    }
    if (status == SEC_I_RENEGOTIATE) {
      // TLS 1.3 session tickets and key updates arrive this way on Windows, a TLS 1.2
      // renegotiation too: back to the handshake at once with what is buffered.
      Negotiate(deadline, true);
      CheckAgreed();
    }
  }
}

// Reads more of the server's bytes; false when it has closed.
bool SchannelSession::ReadMore(Deadline deadline) {
  char piece[kReadPiece];
  const std::size_t got = transport_.Receive(piece, sizeof piece, deadline);
  incoming_.append(piece, got);
  return got != 0;
}

// Keeps the bytes Schannel left unprocessed at the end of the input, if any.
void SchannelSession::KeepExtra(const SecBuffer* extra) {
  if (extra != nullptr && extra->BufferType == SECBUFFER_EXTRA && extra->cbBuffer > 0 &&
      extra->cbBuffer <= incoming_.size()) {
    incoming_.erase(0, incoming_.size() - extra->cbBuffer);
  } else {
    incoming_.clear();
  }
}

}  // namespace platform::schannel
