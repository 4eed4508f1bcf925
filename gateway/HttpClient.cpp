#include "gateway/HttpClient.h"

#include "gateway/Failure.h"

namespace gateway {

// Placeholder until the HTTP client lands.
HttpClient::HttpClient(const Endpoint& endpoint) : endpoint_(endpoint) {}
HttpClient::~HttpClient() = default;

std::u16string HttpClient::Get(std::u16string_view) {
  throw Failure(u"Socket Error # 10061\r\nConnection refused.");
}

}  // namespace gateway
