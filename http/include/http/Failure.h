#pragma once
// A failure raised below the send record: why the exchange failed and the detail
// that goes with it (the status line as received, a Windows Sockets error number, a
// TLS cause). Its text, the one the host finally sees after the prefix of the level
// that catches it, is made only when asked for, by http/src/FailureText.cpp.
#include <exception>
#include <string>
#include <string_view>

namespace http {

enum class Reason {
  kSocketError,       // detail: the Windows Sockets number
  kConnectTimeout,    // no connection (over TLS: no finished handshake) in time
  kReadTimeout,       // no complete reply in time
  kStatus,            // detail: the status line of a reply that is not a success
  kClosedGracefully,  // the peer closed where the reply cannot end
  kMaxLineLength,
  kMaxHeaderCount,
  kMaxHeaderSize,
  kMaxBodySize,
  kInvalidChunkSize,
  kInvalidChunkData,
  kConflictingContentLength,
  kTls,  // detail: the platform's TLS cause
};

class Failure : public std::exception {
 public:
  explicit Failure(Reason reason) noexcept : reason_(reason) {}
  static Failure Socket(int number) noexcept { return Failure(Reason::kSocketError, number); }
  static Failure Tls(int cause) noexcept { return Failure(Reason::kTls, cause); }
  static Failure Status(std::string statusLine) noexcept {
    Failure failure(Reason::kStatus);
    failure.statusLine_ = std::move(statusLine);
    return failure;
  }

  Reason reason() const noexcept { return reason_; }
  // The socket error number or the TLS cause; 0 for the other reasons.
  int number() const noexcept { return number_; }
  // The status line as received, for kStatus.
  const std::string& statusLine() const noexcept { return statusLine_; }
  // The text the host sees after the prefix.
  std::u16string message() const;
  const char* what() const noexcept override { return "http::Failure"; }

 private:
  Failure(Reason reason, int number) noexcept : reason_(reason), number_(number) {}

  Reason reason_;
  int number_ = 0;
  std::string statusLine_;
};

// "Connection refused." for 10061 and so on; empty for the resolver's 11002-11004
// and for unknown numbers.
std::string_view SocketErrorDescription(int number);

}  // namespace http
