#include "http/HttpClient.h"

#include <chrono>
#include <optional>
#include <utility>

#include "http/Failure.h"
#include "http/ReplyParser.h"
#include "http/RequestHead.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Tls.h"

namespace http {
namespace {

// Runs `step` with the platform's errors turned into the failures the send operation
// reports. Reads go through it one by one as well as the whole exchange: the reply
// parser must see a failed read as a Failure (a status already read outranks it).
template <class Step>
auto AsFailures(Step&& step) {
  try {
    return step();
  } catch (const platform::SocketError& error) {
    throw Failure::Socket(error.number());
  } catch (const platform::SocketTimeout& timeout) {
    throw Failure(timeout.phase() == platform::SocketTimeout::Phase::kConnect ? Reason::kConnectTimeout
                                                                              : Reason::kReadTimeout);
  } catch (const platform::TlsError& error) {
    throw Failure::Tls(static_cast<int>(error.cause()));
  }
}

// The reply as the parser sees it: the stream's bytes before one deadline for the whole reply.
class ConnectionSource : public ByteSource {
 public:
  ConnectionSource(platform::Stream& connection, platform::Deadline deadline)
      : connection_(connection), deadline_(deadline) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    return AsFailures([&] { return connection_.Receive(buffer, size, deadline_); });
  }

 private:
  platform::Stream& connection_;
  platform::Deadline deadline_;
};

}  // namespace

HttpClient::HttpClient(const Endpoint& endpoint) : endpoint_(endpoint) {}

std::u16string HttpClient::Get(std::string target) {
  return AsFailures([&] {
    const std::string head = BuildRequestHead(endpoint_.host, std::move(target));
    const std::string& host = endpoint_.host;
    // The name is resolved first, outside both timeouts: the connect timeout covers
    // the TCP connection and the TLS handshake only, however long the resolver took.
    const platform::Ipv4Address address = platform::FirstAddress(host);
    const std::chrono::milliseconds connectTimeout(endpoint_.connectTimeoutMs);
    const platform::Deadline connected = platform::Now() + connectTimeout;
    // On the stack, in this order: the TLS session ends before its connection is closed.
    platform::TcpConnection connection(address, endpoint_.port, connectTimeout);
    std::optional<platform::TlsSession> tls;
    platform::Stream* stream = &connection;
    if (endpoint_.scheme == Scheme::kHttps) stream = &tls.emplace(connection, host, connected);
    const platform::Deadline deadline = platform::Now() + std::chrono::milliseconds(endpoint_.readTimeoutMs);
    stream->SendAll(head, deadline);
    ConnectionSource source(*stream, deadline);
    return ReadReply(source);
  });
}

}  // namespace http
