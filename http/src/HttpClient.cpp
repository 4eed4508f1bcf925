#include "http/HttpClient.h"

#include <chrono>

#include "UrlView.h"
#include "http/SocketErrorText.h"
#include "http/Failure.h"
#include "http/ReplyParser.h"
#include "platform/Socket.h"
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

// The reply as the parser sees it: socket bytes before one deadline for the whole reply.
class ConnectionSource : public ByteSource {
 public:
  ConnectionSource(platform::TcpConnection& connection, platform::Deadline deadline)
      : connection_(connection), deadline_(deadline) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    try {
      return connection_.Receive(buffer, size, deadline_);
    } catch (const platform::SocketError& error) {
      throw SocketFailure(error);
    } catch (const platform::SocketTimeout& timeout) {
      throw TimeoutFailure(timeout);
    }
  }

 private:
  platform::TcpConnection& connection_;
  platform::Deadline deadline_;
};


}  // namespace

HttpClient::HttpClient(const Endpoint& endpoint) : endpoint_(endpoint) {}

std::u16string HttpClient::Get(std::u16string_view url) {
  try {
    // On the stack, in this order: the connection is closed before the socket library is let go.
    const platform::SocketLibrary library;
    const UrlView parts = SplitUrlView(url);
    const std::string head = RequestHeadFor(parts.host, parts.target);
    const std::string host = text::BestFitToAscii(parts.host);
    platform::TcpConnection connection(host, endpoint_.port, std::chrono::milliseconds(endpoint_.connectTimeoutMs));
    const platform::Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(endpoint_.readTimeoutMs);
    connection.SendAll(head, deadline);
    ConnectionSource source(connection, deadline);
    return ReadReply(source);
  } catch (const platform::SocketError& error) {
    throw SocketFailure(error);
  } catch (const platform::SocketTimeout& timeout) {
    throw TimeoutFailure(timeout);
  }
}

}  // namespace http
