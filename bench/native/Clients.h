#pragma once
// The clients the benchmark compares, each doing one complete GET of the same URL
// over a new loopback connection.
#include <curl/curl.h>

#include <string>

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

 private:
  char16_t* number_;
  char16_t* message_;
  char16_t* retorno_ = nullptr;  // reused: each call releases the text of the call before
};

// The same GET through libcurl, with a fresh easy handle per request.
std::string CurlGet(const std::string& url);

// libcurl as a program that makes many requests uses it: one easy handle set up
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

// The floor: connect, send the request head our library sends, receive the reply of
// replySize bytes (or to the close), close.
std::string RawGet(unsigned short port, const std::string& head, std::size_t replySize);

// The content of Mivora.ini in the working directory by open, one read, close (a
// file of the account's size is read whole by one read); its size, -1 when unreadable.
long ReadIni(char* buffer, std::size_t size);

// The floor of a call that reads its configuration: ReadIni, then RawGet.
std::string RawFileGet(unsigned short port, const std::string& head, std::size_t replySize);

// The query every client sends, the URL for libcurl, and the head for the raw client.
std::string RequestTarget();
std::string RequestUrl(unsigned short port);
std::string RequestHead();

}  // namespace bench
