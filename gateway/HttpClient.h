#pragma once
// The library's own HTTP/1.1 client: one GET per object, no proxy, no TLS, no
// redirects. Failures of the exchange are raised as gateway::Failure.
#include <string>
#include <string_view>

#include "gateway/Endpoint.h"

namespace gateway {

class HttpClient {
 public:
  explicit HttpClient(const Endpoint& endpoint);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Performs one GET and returns the reply body as text.
  std::u16string Get(std::u16string_view url);

 private:
  const Endpoint& endpoint_;
};

}  // namespace gateway
