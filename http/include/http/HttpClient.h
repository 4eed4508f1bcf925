#pragma once
// The library's own HTTP/1.1 client: one GET per object over IPv4, inside the
// system's TLS when the endpoint says https; no proxy, no redirects, no cookies.
// Failures of the exchange are raised as http::Failure with the texts the send
// operation reports.
#include <string>

#include "http/Endpoint.h"

namespace http {

class HttpClient {
 public:
  explicit HttpClient(const Endpoint& endpoint);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Connects to the endpoint's host and port within the connect timeout
  // (over https the TLS handshake and the server's verification too, before any
  // request byte), sends the request head in one write and reads the reply, all of
  // it within the read timeout; then closes the connection. Returns the reply body
  // as text. target is the path and query as they go on the wire.
  std::u16string Get(std::string target);

 private:
  const Endpoint& endpoint_;
};

}  // namespace http
