#pragma once
// One TLS client session through Schannel over a connected stream, all of its SSPI
// calls through the seam (SspiCalls.h). The handshake (SchannelHandshake.cpp) runs
// before anything is sent; the record layer (SchannelRecords.cpp) encrypts requests,
// decrypts replies and takes the server's post-handshake messages (TLS 1.3 session
// tickets and key updates, a TLS 1.2 renegotiation) back into the handshake, after
// which the protocol and the certificate are checked again.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Stream.h"
#include "win/SspiCalls.h"

namespace platform::schannel {

class SchannelSession {
 public:
  // Runs the handshake with `host` before `deadline` and verifies the server. Throws
  // TlsError, SocketError, or SocketTimeout(kConnect) when the deadline passes first.
  SchannelSession(SspiCalls& sspi, Stream& transport, const std::string& host, Deadline deadline);
  // Sends the closing alert when the session is still sound (best effort, within the
  // deadline of the last call).
  ~SchannelSession();
  SchannelSession(const SchannelSession&) = delete;
  SchannelSession& operator=(const SchannelSession&) = delete;

  // Throws TlsError(kSend) when a record cannot be encrypted, or the transport's errors.
  void SendAll(std::string_view bytes, Deadline deadline);
  // 0 only after the server's closing alert; a close without it, or a record cut
  // off at the close, throws TlsError(kTruncated).
  std::size_t Receive(char* buffer, std::size_t size, Deadline deadline);

 private:
  class Credentials {
   public:
    explicit Credentials(SspiCalls& sspi);
    ~Credentials();
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    CredHandle* get() { return &handle_; }

   private:
    SspiCalls& sspi_;
    CredHandle handle_{};
  };

  // The security context, deleted however the session ends.
  class Context {
   public:
    explicit Context(SspiCalls& sspi) : sspi_(sspi) {}
    ~Context() {
      if (made) sspi_.DeleteContext(&handle);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    CtxtHandle handle{};
    bool made = false;

   private:
    SspiCalls& sspi_;
  };

  // A token Schannel allocated for us (ISC_REQ_ALLOCATE_MEMORY), given back through the seam.
  class OutputToken {
   public:
    explicit OutputToken(SspiCalls& sspi);
    ~OutputToken();
    OutputToken(const OutputToken&) = delete;
    OutputToken& operator=(const OutputToken&) = delete;
    SecBufferDesc* description() { return &description_; }
    std::string_view bytes() const;

   private:
    SspiCalls& sspi_;
    SecBuffer buffer_;
    SecBufferDesc description_;
  };

  // SchannelHandshake.cpp
  void Start(Deadline deadline);
  void Negotiate(Deadline deadline, bool established);
  void CheckAgreed();
  void SendClosingAlert();

  // SchannelRecords.cpp
  std::size_t ReceivePlain(char* buffer, std::size_t size, Deadline deadline);
  bool ReadMore(Deadline deadline);
  void KeepExtra(const SecBuffer* extra);

  SspiCalls& sspi_;
  Stream& transport_;
  std::string host_;
  std::wstring targetName_;  // empty for an IP address: no SNI
  Credentials credentials_;
  Context context_;
  SecPkgContext_StreamSizes sizes_{};
  std::string incoming_;  // received, not yet decrypted
  std::string plain_;     // decrypted, not yet handed out
  std::size_t plainTaken_ = 0;
  bool closeReceived_ = false;  // the server's closing alert
  bool sound_ = false;          // handshake done, and nothing has failed since
  Deadline lastDeadline_{};
};

}  // namespace platform::schannel
