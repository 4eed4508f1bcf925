// SendSMS and the raw Winsock clients.
#include <winsock2.h>  // brings windows.h, after itself

#include <cstring>
#include <stdexcept>

#include "WinClients.h"

namespace winbench {
namespace {

// The bounds of this build's library (cmake/Settings.cmake); on loopback no wait comes near them.
constexpr DWORD kConnectTimeoutMs = MIVORA_CONNECT_TIMEOUT_MS;
constexpr DWORD kReadTimeoutMs = MIVORA_READ_TIMEOUT_MS;

// Mivora.ini as the library reads it: CreateFile, GetFileType (only a disk file is
// read), one ReadFile (a file of the account's size comes whole), CloseHandle.
bool ReadIni() {
  const HANDLE file =
      CreateFileW(L".\\Mivora.ini", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  const BOOL read = GetFileType(file) == FILE_TYPE_DISK && ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return read && got > 0;
}

// Waits with select until s is ready, or for a connect has failed; false when the
// wait ran out or failed.
bool WaitFor(SOCKET s, bool connecting, DWORD timeoutMs, bool& failed) {
  fd_set readable;
  fd_set writable;
  fd_set refused;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&refused);
  FD_SET(s, connecting ? &writable : &readable);
  if (connecting) FD_SET(s, &refused);
  timeval wait{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000 * 1000)};
  if (select(0, &readable, &writable, &refused, &wait) != 1) return false;
  failed = FD_ISSET(s, &refused) != 0;
  return true;
}

// The library's steps on a socket that stays non-blocking, without Nagle: connect, select for its
// end, send, then read first and select only when nothing is there yet.
std::size_t BoundedExchange(SOCKET s, const sockaddr_in& address, const std::string& head) {
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) return 0;
  const BOOL noDelay = TRUE;  // as the library's connection sets it
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    bool failed = false;
    if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitFor(s, true, kConnectTimeoutMs, failed) || failed) return 0;
  }
  if (send(s, head.data(), static_cast<int>(head.size()), 0) != static_cast<int>(head.size())) return 0;
  std::size_t total = 0;
  char buffer[4096];
  while (total < kReplySize) {
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n > 0) {
      total += static_cast<std::size_t>(n);
      continue;
    }
    bool failed = false;
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK || !WaitFor(s, false, kReadTimeoutMs, failed)) break;
  }
  return total;
}

}  // namespace

std::string RequestTarget() {
  // In a query string + stands for a space, so texto is the message SendSmsClient sends, and para
  // is its number.
  return "/api/Mivora/?usuario=conta&senha=s3nha&de=Loja&para=1198765432&texto=Pedido+4711+enviado+hoje";
}

SendSmsClient::SendSmsClient(mivora_send_fn send)
    : send_(send),
      number_(mivora_make_textz(u"1198765432")),
      message_(mivora_make_textz(u"Pedido 4711 enviado hoje")) {}

SendSmsClient::~SendSmsClient() {
  mivora_free_text(number_);
  mivora_free_text(message_);
}

bool SendSmsClient::Call() {
  // retorno_ goes back in with each call, which lets the library release the text of the call
  // before.
  const std::int32_t result = send_(number_, message_, &retorno_);
  // Eight UTF-16 units are 16 bytes; the length is checked first so the comparison stays within
  // the text.
  if (result == 1 && mivora_text_length(retorno_) == 8 && std::memcmp(retorno_, u"48151623", 16) == 0) return true;
  failure_ = std::to_string(result) + " ";
  for (std::int32_t i = 0; i < mivora_text_length(retorno_); ++i) {
    failure_.push_back(retorno_[i] < 0x80 ? static_cast<char>(retorno_[i]) : '?');
  }
  return false;
}

RawClient::RawClient(unsigned short port, bool withFileAndBounds)
    : port_(port),
      withFileAndBounds_(withFileAndBounds),
      head_("GET " + RequestTarget() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n") {}

// Winsock counts startups and cleanups, so each BeginBatch needs its EndBatch, and Call works only
// between the two.
void RawClient::BeginBatch() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
}

void RawClient::EndBatch() { WSACleanup(); }

bool RawClient::Call() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::size_t total = 0;
  if (withFileAndBounds_) {
    if (!ReadIni()) return false;
    // The socket as the library makes it: not inherited by child processes.
    const SOCKET s =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return false;
    total = BoundedExchange(s, address, head_);
    closesocket(s);
  } else {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(s, head_.data(), static_cast<int>(head_.size()), 0) == static_cast<int>(head_.size())) {
      char buffer[4096];
      // Stops once the whole reply is in, as a client that reads Content-Length does.
      for (int n; total < kReplySize && (n = recv(s, buffer, sizeof buffer, 0)) > 0;) {
        total += static_cast<std::size_t>(n);
      }
    }
    closesocket(s);
  }
  return total == kReplySize;
}

}  // namespace winbench
