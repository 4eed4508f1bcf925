/*
 * Performs one HTTP GET over a TCP connection and returns the decoded reply. The URL is split into
 * host and target, the request head is reduced to single bytes and sent, and ReadReply then pulls
 * the answer through a ByteSource wrapped around the connection. The host comes from the URL,
 * while the port and both waits come from the endpoint. Socket errors and timeouts leave here as
 * Failure, with their text already made.
 */
#include "gateway/HttpClient.h"

#include <chrono>

#include "gateway/BestFit.h"
#include "gateway/Failure.h"
#include "gateway/HttpReply.h"
#include "gateway/Text.h"
#include "platform/Charsets.h"
#include "platform/Socket.h"

namespace gateway {
namespace {

constexpr std::u16string_view kScheme = u"http://";

struct UrlParts {
  std::u16string host;
  std::u16string target;  // path, and "?" and the query when there is one
};

UrlParts SplitUrl(std::u16string_view url) {
  // Backslashes are turned first, so the scheme test and the search for the path see one kind of
  // separator.
  const std::u16string slashed = ReplaceAll(url, u"\\", u"/");
  std::u16string_view rest = slashed;
  if (rest.substr(0, kScheme.size()) == kScheme) rest.remove_prefix(kScheme.size());
  const std::size_t slash = rest.find(u'/');
  UrlParts parts;
  parts.host = rest.substr(0, slash);
  parts.target = slash == std::u16string_view::npos ? u"/" : rest.substr(slash);
  return parts;
}

Failure SocketFailure(const platform::SocketError& error) {
  return Failure(Join({u"Socket Error # ", platform::DecodeLatin1(std::to_string(error.number())), u"\r\n",
                       platform::DecodeLatin1(platform::SocketErrorDescription(error.number()))}));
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
    // Translation has to happen here and not only in Get: ReadReply ignores a Failure while it
    // reads the body of a refused request, and a raw socket error would slip past that and hide
    // the status line.
    try {
      return connection_.Receive(buffer, size, deadline_);
    } catch (const platform::SocketError& error) {
      throw SocketFailure(error);
    } catch (const platform::SocketTimeout& timeout) {
      throw TimeoutFailure(timeout);
    }
  }

 private:
  // Borrowed, so the connection must outlive this source.
  platform::TcpConnection& connection_;
  platform::Deadline deadline_;
};

std::string HeadFor(const UrlParts& parts) {
  // The identity encoding matters because the reply body is only charset-decoded, never
  // decompressed. The last line break is the empty line that ends the head.
  return BestFitToAscii(
      Join({u"GET ", parts.target, u" HTTP/1.1\r\n", u"Host: ", parts.host, u"\r\n", u"Accept: text/html, */*\r\n",
            u"Accept-Encoding: identity\r\n", u"User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n", u"\r\n"}));
}

}  // namespace

std::string BuildRequestHead(std::u16string_view url) { return HeadFor(SplitUrl(url)); }

HttpClient::HttpClient(const Endpoint& endpoint) : endpoint_(endpoint) {
  try {
    library_ = std::make_unique<platform::SocketLibrary>();
  } catch (const platform::SocketError& error) {
    throw SocketFailure(error);
  }
}

HttpClient::~HttpClient() = default;  // the connection goes first, then the socket library

std::u16string HttpClient::Get(std::u16string_view url) {
  const UrlParts parts = SplitUrl(url);
  const std::string head = HeadFor(parts);
  const std::string host = BestFitToAscii(parts.host);
  try {
    connection_ = std::make_unique<platform::TcpConnection>(host, endpoint_.port,
                                                            std::chrono::milliseconds(endpoint_.connectTimeoutMs));
    // Taken after the connection is made, so connecting does not use it up. Sending and the whole
    // reply share it: with a wait of 30000 ms, a send of 5000 ms leaves 25000 ms for reading.
    const platform::Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(endpoint_.readTimeoutMs);
    connection_->SendAll(head, deadline);
    ConnectionSource source(*connection_, deadline);
    return ReadReply(source);
  } catch (const platform::SocketError& error) {
    throw SocketFailure(error);
  } catch (const platform::SocketTimeout& timeout) {
    throw TimeoutFailure(timeout);
  }
}

}  // namespace gateway
