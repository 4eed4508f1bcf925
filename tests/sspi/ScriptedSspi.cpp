/*
 * Plays Schannel for a session by reading the server's records from the buffers it is handed and
 * answering with statuses and buffer descriptions. One state variable links the calls: a handshake
 * ends as established, Decrypt can turn that into a requested renegotiation, and ApplyControl into
 * a shutdown, and the next Initialize acts on it. The last handshake message leaves a protocol and
 * a certificate name behind, which Query and VerifyServer use later. Output tokens are allocated
 * here and must come back through FreeBuffer, and the counters show whether the session returned
 * what it took.
 */
#include "ScriptedSspi.h"

#include <cstring>

#include "platform/Tls.h"

namespace scripted_sspi {
namespace {

// Encrypt insists on this header size and Query announces it, so the session and the script agree
// on where the payload starts.
constexpr std::size_t kHeader = 3;

// The first record of `bytes`: false while incomplete, with how much is missing.
bool FirstRecord(const char* bytes, std::size_t size, char& type, std::string_view& payload, std::size_t& total,
                 std::size_t& missing) {
  // Without a full header the length is unknown, so only the rest of the header is reported: one
  // byte held gives 2 missing. With 'T', 0, 6 held the answer is 6. The type and payload are set
  // only on success, and the payload points into the caller's buffer.
  if (size < kHeader) {
    missing = kHeader - size;
    return false;
  }
  // The casts keep a length byte of 0x80 or more from turning negative where char is signed. Bytes
  // 1 and 4 give 260.
  const std::size_t length = (static_cast<unsigned char>(bytes[1]) << 8) | static_cast<unsigned char>(bytes[2]);
  total = kHeader + length;
  if (size < total) {
    missing = total - size;
    return false;
  }
  type = bytes[0];
  payload = std::string_view(bytes + kHeader, length);
  return true;
}

void SetBuffer(SecBuffer& buffer, unsigned long type, void* data, std::size_t size) {
  buffer.BufferType = type;
  buffer.pvBuffer = data;
  buffer.cbBuffer = static_cast<unsigned long>(size);
}

// Any name but "1.3" and "1.2" counts as TLS 1.1, the version the tests expect to be refused.
unsigned long ProtocolOf(std::string_view name) {
  if (name == "1.3") return SP_PROT_TLS1_3_CLIENT;
  if (name == "1.2") return SP_PROT_TLS1_2_CLIENT;
  return SP_PROT_TLS1_1_CLIENT;
}

}  // namespace

// Two length bytes carry payloads of up to 65535 bytes. A payload of "ticket" gives 'T', 0, 6 and
// the six letters.
std::string Record(char type, std::string_view payload) {
  std::string record{type, static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size() & 0xff)};
  return record.append(payload);
}

SECURITY_STATUS ScriptedSspi::AcquireCredentials(void*, CredHandle* credentials) {
  credentials->dwLower = 1;
  return SEC_E_OK;
}

// The copy belongs to the caller until FreeBuffer deletes it. The count rises here and falls
// there, so it is zero at the end only if each token was returned.
void ScriptedSspi::Give(SecBufferDesc* output, const std::string& bytes) {
  char* copy = new char[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  ++buffersOutstanding;
  SetBuffer(output->pBuffers[0], SECBUFFER_TOKEN, copy, bytes.size());
}

SECURITY_STATUS ScriptedSspi::Initialize(CredHandle*, CtxtHandle* context, const wchar_t* targetName, unsigned long,
                                         SecBufferDesc* input, CtxtHandle* newContext, SecBufferDesc* output,
                                         unsigned long*) {
  // No context yet means the first greeting, which needs no input. Later calls read the input
  // buffers, apart from the shutdown below.
  if (context == nullptr) {
    targetNames.push_back(targetName != nullptr ? targetName : L"-");
    newContext->dwLower = 1;
    Give(output, Record('c', "hello"));
    return SEC_I_CONTINUE_NEEDED;
  }
  // Follows ApplyControl. It must come before the input is touched, since a closing alert is
  // produced without any bytes from the server.
  if (state_ == State::kShutdown) {
    Give(output, Record(kAlert, "close"));
    return SEC_E_OK;
  }
  // The caller must pass two input buffers: the first with the bytes it holds, the second to be
  // overwritten with the extra or missing count.
  SecBuffer& token = input->pBuffers[0];
  SecBuffer& extra = input->pBuffers[1];
  const char* bytes = static_cast<const char*>(token.pvBuffer);
  // Checked before any record is parsed, because an empty buffer would otherwise be an incomplete
  // message and the session would wait for a server that is itself waiting. Bytes already held are
  // handed back in full as extra.
  if (state_ == State::kRenegotiationAsked) {  // a new greeting, whatever is buffered
    state_ = State::kHandshake;
    Give(output, Record('c', "hello again"));
    if (token.cbBuffer > 0) SetBuffer(extra, SECBUFFER_EXTRA, nullptr, token.cbBuffer);
    return SEC_I_CONTINUE_NEEDED;
  }
  char type = 0;
  std::string_view payload;
  std::size_t total = 0;
  std::size_t missing = 0;
  if (!FirstRecord(bytes, token.cbBuffer, type, payload, total, missing)) {
    SetBuffer(extra, SECBUFFER_MISSING, nullptr, missing);
    return SEC_E_INCOMPLETE_MESSAGE;
  }
  // Only the count is given and the pointer stays null, so the caller finds the unused bytes at
  // the end of its own input. With both handshake messages in one read of 26 bytes, the first
  // takes 15 and leaves 11.
  if (token.cbBuffer > total) SetBuffer(extra, SECBUFFER_EXTRA, nullptr, token.cbBuffer - total);
  if (state_ == State::kHandshake && type == 'S') return SEC_I_CONTINUE_NEEDED;
  if (state_ == State::kHandshake && type == 'H') {
    // "1.2 good" splits at the space into the protocol "1.2" and the certificate "good".
    const std::size_t space = payload.find(' ');
    protocol_ = ProtocolOf(payload.substr(0, space));
    certificate_ = std::string(payload.substr(space + 1));
    state_ = State::kEstablished;
    Give(output, Record('f', "finished"));
    return SEC_E_OK;
  }
  if (state_ == State::kEstablished && type == 'T') return SEC_E_OK;
  if (state_ == State::kEstablished && type == 'K') {
    Give(output, Record('k', "update"));
    return SEC_E_OK;
  }
  // Known types in the wrong state end here too, such as a ticket before the handshake is done.
  return SEC_E_ILLEGAL_MESSAGE;
}

SECURITY_STATUS ScriptedSspi::Decrypt(CtxtHandle*, SecBufferDesc* message) {
  SecBuffer* b = message->pBuffers;
  char* bytes = static_cast<char*>(b[0].pvBuffer);
  const std::size_t size = b[0].cbBuffer;
  char type = 0;
  std::string_view payload;
  std::size_t total = 0;
  std::size_t missing = 0;
  if (!FirstRecord(bytes, size, type, payload, total, missing)) {
    SetBuffer(b[1], SECBUFFER_MISSING, nullptr, missing);
    return SEC_E_INCOMPLETE_MESSAGE;
  }
  // Describes the decrypted record in place, with no copy. The pointer and size were read
  // beforehand, because the first buffer is overwritten here. For a 5-byte payload with 2 bytes
  // behind it, the record ends at 8 of 10 and those 2 become the extra. An offset of 0 hands back
  // the whole input, the record included.
  const auto dataAndExtra = [&](std::size_t dataSize, std::size_t extraFrom) {
    SetBuffer(b[0], SECBUFFER_STREAM_HEADER, bytes, kHeader);
    SetBuffer(b[1], SECBUFFER_DATA, bytes + kHeader, dataSize);
    SetBuffer(b[2], SECBUFFER_STREAM_TRAILER, bytes + kHeader + dataSize, 0);
    if (extraFrom < size) SetBuffer(b[3], SECBUFFER_EXTRA, bytes + extraFrom, size - extraFrom);
  };
  switch (type) {
    case 'A': dataAndExtra(payload.size(), total); return SEC_E_OK;
    case 'T':
    case 'K': dataAndExtra(0, 0); return SEC_I_RENEGOTIATE;  // the message itself goes to the handshake
    case 'R':
      // The request itself is used up, and the changed state makes the next Initialize send a
      // greeting instead of looking for a record.
      state_ = State::kRenegotiationAsked;
      dataAndExtra(0, total);
      return SEC_I_RENEGOTIATE;
    case kAlert:
      if (!wineClose) return SEC_I_CONTEXT_EXPIRED;
      dataAndExtra(0, total);
      return SEC_E_OK;
    default: return SEC_E_DECRYPT_FAILURE;
  }
}

SECURITY_STATUS ScriptedSspi::Encrypt(CtxtHandle*, SecBufferDesc* message) {
  if (failEncrypt) return SEC_E_ENCRYPT_FAILURE;
  SecBuffer* b = message->pBuffers;
  // The header room must be exact, the trailer room may be larger than what is used, and the text
  // must fit in one record.
  if (b[0].cbBuffer != kHeader || b[1].cbBuffer > maxMessage || b[2].cbBuffer < 2) return SEC_E_INVALID_TOKEN;
  // The filler bytes only give Record the right length to encode. The message stays as it is in
  // its own buffer.
  const std::string header = Record('a', std::string(b[1].cbBuffer, '\0')).substr(0, kHeader);
  std::memcpy(b[0].pvBuffer, header.data(), kHeader);
  std::memcpy(b[2].pvBuffer, "mc", 2);
  b[2].cbBuffer = 2;  // the room asked for is a maximum
  return SEC_E_OK;
}

SECURITY_STATUS ScriptedSspi::Query(CtxtHandle*, unsigned long attribute, void* buffer) {
  if (attribute == SECPKG_ATTR_CONNECTION_INFO) {
    *static_cast<SecPkgContext_ConnectionInfo*>(buffer) = SecPkgContext_ConnectionInfo{};
    static_cast<SecPkgContext_ConnectionInfo*>(buffer)->dwProtocol = protocol_;
    return SEC_E_OK;
  }
  if (attribute == SECPKG_ATTR_STREAM_SIZES) {
    auto& sizes = *static_cast<SecPkgContext_StreamSizes*>(buffer);
    sizes = SecPkgContext_StreamSizes{};
    sizes.cbHeader = kHeader;
    // Announces more trailer room than Encrypt fills, so a session that sent all 4 bytes instead
    // of the 2 reported back would fail the wire comparison.
    sizes.cbTrailer = 4;
    sizes.cbMaximumMessage = maxMessage;
    sizes.cBuffers = 4;
    sizes.cbBlockSize = 1;
    return SEC_E_OK;
  }
  return SEC_E_UNSUPPORTED_FUNCTION;
}

SECURITY_STATUS ScriptedSspi::ApplyControl(CtxtHandle*, SecBufferDesc* input) {
  const SecBuffer& token = input->pBuffers[0];
  if (token.cbBuffer != sizeof(unsigned long) || *static_cast<unsigned long*>(token.pvBuffer) != SCHANNEL_SHUTDOWN) {
    return SEC_E_UNSUPPORTED_FUNCTION;
  }
  // Nothing is sent yet: the next Initialize hands out the closing alert.
  state_ = State::kShutdown;
  return SEC_E_OK;
}

void ScriptedSspi::FreeBuffer(void* buffer) {
  delete[] static_cast<char*>(buffer);
  --buffersOutstanding;
}

void ScriptedSspi::DeleteContext(CtxtHandle*) { ++contextsDeleted; }
void ScriptedSspi::FreeCredentials(CredHandle*) { ++credentialsFreed; }

// "good" is the one certificate for the host; any other is someone else's.
void ScriptedSspi::VerifyServer(CtxtHandle*, const std::string&) {
  // Recorded before the check can throw, so a refused certificate also appears in the list.
  verified.push_back(certificate_);
  if (certificate_ != "good") throw platform::TlsError(platform::TlsError::Cause::kWrongName);
}

}  // namespace scripted_sspi
