#include "Clients.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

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

bool MivoraCall::OutcomeIs(std::u16string_view text) const {
  return retorno_ != nullptr &&
         std::u16string_view(retorno_, static_cast<std::size_t>(mivora_text_length(retorno_))) == text;
}

namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning any other number
// than the bytes offered would make it abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

using Clock = std::chrono::steady_clock;

// The bounds of this build's library (cmake/Settings.cmake); on loopback no wait comes near them.
constexpr std::chrono::milliseconds kConnectTimeout(MIVORA_CONNECT_TIMEOUT_MS);
constexpr std::chrono::milliseconds kReadTimeout(MIVORA_READ_TIMEOUT_MS);

sockaddr_in LoopbackAddress(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The events that came on fd before the deadline; 0 when it passed first.
short WaitUntil(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return entry.revents;
    if (ready < 0 && errno != EINTR) return 0;
  }
}

bool BoundedConnect(int fd, const sockaddr_in& address) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) return false;
  const short events = WaitUntil(fd, POLLOUT, Clock::now() + kConnectTimeout);
  if (events == 0) return false;
  if ((events & (POLLERR | POLLHUP)) == 0) return true;  // only then can the attempt have failed
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

CurlReused::CurlReused(const std::string& url) : curl_(curl_easy_init()) {
  if (curl_ == nullptr) throw std::runtime_error("curl_easy_init failed");
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROXY, "");  // like the library: never a proxy
  curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Append);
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
  const sockaddr_in address = LoopbackAddress(port);
  std::string reply;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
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
  if (ReadIni(ini, sizeof ini) <= 0) throw std::runtime_error("cannot read Mivora.ini");
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  const int noDelay = 1;  // as the library's connection sets it
  if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  std::string reply;
  // A head this small goes out whole at once on a new connection.
  if (fd >= 0 && BoundedConnect(fd, LoopbackAddress(port)) &&
      send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
    const Clock::time_point deadline = Clock::now() + kReadTimeout;
    char buffer[4096];
    // Every receive waited for within the bound; stops once the whole reply is in.
    while (reply.size() < replySize && WaitUntil(fd, POLLIN, deadline) != 0) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        reply.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;
      }
    }
  }
  if (fd >= 0) close(fd);
  if (reply.empty()) throw std::runtime_error("bounded GET got no reply");
  return reply;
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

Clients::Clients(unsigned short port) : port_(port), head_(RequestHead()), curl_(RequestUrl(port)) {}

bool Clients::Known(std::string_view name) {
  return name == "sendsms" || name == "raw-file" || name == "raw" || name == "curl-reused";
}

bool Clients::Call(std::string_view name) {
  if (name == "sendsms") return mivora_.Send() == 1 && mivora_.OutcomeIs(u"48151623");
  if (name == "raw-file") return RawFileGet(port_, head_, kReply.size()) == kReply;
  if (name == "raw") return RawGet(port_, head_, kReply.size()) == kReply;
  if (name == "curl-reused") return CurlReusedGet(curl_) == kBody;
  throw std::runtime_error("unknown client " + std::string(name));
}

}  // namespace bench
