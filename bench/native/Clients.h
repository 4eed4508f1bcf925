#pragma once
// The clients the benchmark compares, each doing one complete GET of the same URL
// over a new loopback connection to bench/native's gateway, a process of its own.
#include <curl/curl.h>

#include <string>
#include <string_view>

#include "GatewayReply.h"

namespace bench {

// The call under test: the library's exported SendSMS with a number, a message and
// a Mivora.ini in the working directory, exactly as a host makes it.
class MivoraCall {
 public:
  MivoraCall();
  ~MivoraCall();
  MivoraCall(const MivoraCall&) = delete;
  MivoraCall& operator=(const MivoraCall&) = delete;

  // One SendSMS; returns its result (1 when the gateway accepted).
  int Send();
  std::u16string Outcome() const;
  // Whether the last outcome is text (read in place: checking allocates nothing).
  bool OutcomeIs(std::u16string_view text) const;

 private:
  char16_t* number_;
  char16_t* message_;
  char16_t* retorno_ = nullptr;  // reused: each call releases the text of the call before
};

// libcurl at its strongest for one request per connection: one easy handle set up
// once and performed again for every request, yet with a new connection each time
// (CURLOPT_FORBID_REUSE), as each SendSMS has.
class CurlReused {
 public:
  explicit CurlReused(const std::string& url);
  ~CurlReused();
  CurlReused(const CurlReused&) = delete;
  CurlReused& operator=(const CurlReused&) = delete;
  // The body of one GET.
  const std::string& Get();

 private:
  CURL* curl_;
  std::string body_;
};
// One GET of the reused handle (its own function, for callgrind's toggle).
const std::string& CurlReusedGet(CurlReused& curl);

// The bare minimum, less work than a call: blocking connect, send the head our
// library sends, blocking receive of the reply of replySize bytes (or to the
// close), close. No bound on any wait, no file.
std::string RawGet(unsigned short port, const std::string& head, std::size_t replySize);

// The content of Mivora.ini in the working directory by open, one read, close (a
// file of the account's size is read whole by one read); its size, -1 when unreadable.
long ReadIni(char* buffer, std::size_t size);

// The floor: the same work as one SendSMS and nothing more. Mivora.ini read
// (ReadIni) on every call, then a non-blocking connect waited for by poll within
// the connect timeout, the head sent, and every receive waited for by poll within
// the read timeout, as the library bounds them.
std::string RawFileGet(unsigned short port, const std::string& head, std::size_t replySize);

// The query every client sends, the URL for libcurl, and the head for the raw clients.
std::string RequestTarget();
std::string RequestUrl(unsigned short port);
std::string RequestHead();

// Every client by name, set up once: "sendsms", "raw-file" (the floor), "raw",
// "curl-reused". Call makes one complete GET and says whether the expected answer came.
class Clients {
 public:
  explicit Clients(unsigned short port);
  static bool Known(std::string_view name);
  bool Call(std::string_view name);

 private:
  unsigned short port_;
  std::string head_;
  MivoraCall mivora_;
  CurlReused curl_;
};

}  // namespace bench
