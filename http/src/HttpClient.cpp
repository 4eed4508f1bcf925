#include "http/HttpClient.h"

#include <chrono>

#include "TlsErrorText.h"
#include "http/SocketErrorText.h"
#include "http/RequestHead.h"
#include "http/Failure.h"
#include "http/ReplyParser.h"
#include "platform/Socket.h"
#include "platform/Tls.h"
#include "text/BestFit.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace http {
namespace {

Failure SocketFailure(const platform::SocketError& error) {
  return Failure(text::Join({u"Socket Error # ", text::DecodeLatin1(std::to_string(error.number())), u"\r\n",
                       text::DecodeLatin1(SocketErrorDescription(error.number()))}));
}

Failure TimeoutFailure(const platform::SocketTimeout& timeout) {
  return Failure(timeout.phase() == platform::SocketTimeout::Phase::kConnect ? u"Connect timed out."
                                                                             : u"Read timed out.");
}

Failure TlsFailure(const platform::TlsError& error) { return Failure(std::u16string(TlsErrorText(error.cause()))); }

// The reply as the parser sees it: the stream's bytes before one deadline for the whole reply.
class ConnectionSource : public ByteSource {
 public:
  ConnectionSource(platform::Stream& connection, platform::Deadline deadline)
      : connection_(connection), deadline_(deadline) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    try {
      return connection_.Receive(buffer, size, deadline_);
    } catch (const platform::SocketError& error) {
      throw SocketFailure(error);
    } catch (const platform::SocketTimeout& timeout) {
      throw TimeoutFailure(timeout);
    } catch (const platform::TlsError& error) {
      throw TlsFailure(error);
    }
  }

 private:
  platform::Stream& connection_;
  platform::Deadline deadline_;
};

}  // namespace

HttpClient::HttpClient(const Endpoint& endpoint) : endpoint_(endpoint) {}

// The TLS session, then the connection.
HttpClient::~HttpClient() = default;

std::u16string HttpClient::Get(std::u16string_view url) {
  const UrlParts parts = SplitUrl(url);
  const std::string head = RequestHeadFor(parts);
  const std::string host = text::BestFitToAscii(parts.host);
  try {
    const std::chrono::milliseconds connectTimeout(endpoint_.connectTimeoutMs);
    const platform::Deadline connected = std::chrono::steady_clock::now() + connectTimeout;
    connection_ = std::make_unique<platform::TcpConnection>(host, endpoint_.port, connectTimeout);
    platform::Stream* stream = connection_.get();
    if (endpoint_.scheme == Scheme::kHttps) {
      tls_ = std::make_unique<platform::TlsSession>(*connection_, host, connected);
      stream = tls_.get();
    }
    const platform::Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(endpoint_.readTimeoutMs);
    stream->SendAll(head, deadline);
    ConnectionSource source(*stream, deadline);
    return ReadReply(source);
  } catch (const platform::SocketError& error) {
    throw SocketFailure(error);
  } catch (const platform::SocketTimeout& timeout) {
    throw TimeoutFailure(timeout);
  } catch (const platform::TlsError& error) {
    throw TlsFailure(error);
  }
}

}  // namespace http
