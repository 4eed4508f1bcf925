/*
 * Each client performs the same GET with the same account, number and message, so their costs can
 * be compared. SendSMS builds its request from Mivora.ini and the texts held by MivoraCall, while
 * libcurl and the raw socket take theirs ready-made from RequestUrl and RequestHead. The libcurl
 * clients return the body only; the raw ones return head and body. Transport failures in the
 * libcurl and raw clients are thrown, but judging the answer is left to the caller.
 */
#include "Clients.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "mivora.h"

namespace bench {

MivoraCall::MivoraCall()
    : number_(mivora_make_textz(u"1198765432")), message_(mivora_make_textz(u"Pedido 4711 enviado hoje")) {}

MivoraCall::~MivoraCall() {
  mivora_free_text(number_);
  mivora_free_text(message_);
}

int MivoraCall::Send() { return SendSMS(number_, message_, &retorno_); }

std::u16string MivoraCall::Outcome() const {
  // Null until a call has stored a text, which reads as an empty outcome.
  return retorno_ == nullptr ? std::u16string()
                             : std::u16string(retorno_, static_cast<std::size_t>(mivora_text_length(retorno_)));
}

namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning any other number
// than the bytes offered would make it abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string CurlGet(const std::string& url) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw std::runtime_error("curl_easy_init failed");
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The empty string also overrides proxy settings from the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // like the library: never a proxy
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  // The handle is released before the result is checked, so the throwing path does not leak it.
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
  return body;
}

CurlReused::CurlReused(const std::string& url) : curl_(curl_easy_init()) {
  if (curl_ == nullptr) throw std::runtime_error("curl_easy_init failed");
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROXY, "");
  curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Append);
  // libcurl keeps this pointer to the member between requests, so the object must stay where it
  // is; copying is deleted.
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
}

CurlReused::~CurlReused() { curl_easy_cleanup(curl_); }

const std::string& CurlReused::Get() {
  // Without this each body would be appended to the one before. The returned reference holds this
  // body only until the next Get.
  body_.clear();
  const CURLcode code = curl_easy_perform(curl_);
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
  return body_;
}

const std::string& CurlReusedGet(CurlReused& curl) { return curl.Get(); }

std::string RawGet(unsigned short port, const std::string& head, std::size_t replySize) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  // A failed connect or a partial send skips the receive and ends in the exception below.
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the process.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
    char buffer[4096];
    // Stops once the whole reply is in, as a client that reads Content-Length does.
    for (ssize_t n; reply.size() < replySize && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (reply.empty()) throw std::runtime_error("raw GET got no reply");
  return reply;
}

long ReadIni(char* buffer, std::size_t size) {
  const int fd = open("Mivora.ini", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, buffer, size);
  close(fd);
  return static_cast<long>(n);
}

std::string RawFileGet(unsigned short port, const std::string& head, std::size_t replySize) {
  char ini[4096];
  // Only the cost of reading matters: the content is dropped, and an empty file counts as a
  // failure like an unreadable one.
  if (ReadIni(ini, sizeof ini) <= 0) throw std::runtime_error("cannot read Mivora.ini");
  return RawGet(port, head, replySize);
}

// Repeats the login, password and sender that WorkDir writes and the texts of MivoraCall, with
// spaces as +. Change them together, or the clients no longer send the same request.
std::string RequestTarget() {
  return "/api/Mivora/?usuario=conta&senha=s3nha&de=Loja&para=1198765432&texto=Pedido+4711+enviado+hoje";
}

std::string RequestUrl(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port) + RequestTarget(); }

// The closing blank line is what the gateway waits for before it answers; without it both sides
// would sit in recv.
std::string RequestHead() {
  return "GET " + RequestTarget() +
         " HTTP/1.1\r\nHost: " MIVORA_GATEWAY_HOST
         "\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";
}

}  // namespace bench
