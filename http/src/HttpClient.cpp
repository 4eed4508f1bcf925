#include "http/HttpClient.h"

#include <chrono>
#include <optional>

#include "UrlView.h"
#include "http/Failure.h"
#include "http/ReplyParser.h"
#include "http/SocketErrorText.h"
#include "http/TlsErrorText.h"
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

// Runs `step` with the platform's errors turned into the failures the send operation
// reports. Reads go through it one by one as well as the whole exchange: the reply
// parser must see a failed read as a Failure (a status already read outranks it).
template <class Step>
auto WithFailureTexts(Step&& step) {
  try {
    return step();
  } catch (const platform::SocketError& error) {
    throw SocketFailure(error);
  } catch (const platform::SocketTimeout& timeout) {
    throw TimeoutFailure(timeout);
  } catch (const platform::TlsError& error) {
    throw TlsFailure(error);
  }
}

// The reply as the parser sees it: the stream's bytes before one deadline for the whole reply.
class ConnectionSource : public ByteSource {
 public:
  ConnectionSource(platform::Stream& connection, platform::Deadline deadline)
      : connection_(connection), deadline_(deadline) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    return WithFailureTexts([&] { return connection_.Receive(buffer, size, deadline_); });
  }

 private:
  platform::Stream& connection_;
  platform::Deadline deadline_;
};

}  // namespace

HttpClient::HttpClient(const Endpoint& endpoint) : endpoint_(endpoint) {}

std::u16string HttpClient::Get(std::u16string_view url) {
  return WithFailureTexts([&] {
    const UrlView parts = SplitUrlView(url);
    const std::string head = RequestHeadFor(parts.host, parts.target);
    const std::string host = text::BestFitToAscii(parts.host);
    const std::chrono::milliseconds connectTimeout(endpoint_.connectTimeoutMs);
    const platform::Deadline connected = std::chrono::steady_clock::now() + connectTimeout;
    // On the stack, in this order: the TLS session ends before its connection is closed.
    platform::TcpConnection connection(host, endpoint_.port, connectTimeout);
    std::optional<platform::TlsSession> tls;
    platform::Stream* stream = &connection;
    if (endpoint_.scheme == Scheme::kHttps) stream = &tls.emplace(connection, host, connected);
    const platform::Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(endpoint_.readTimeoutMs);
    stream->SendAll(head, deadline);
    ConnectionSource source(*stream, deadline);
    return ReadReply(source);
  });
}

}  // namespace http
