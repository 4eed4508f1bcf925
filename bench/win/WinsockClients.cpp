// SendSMS and the raw Winsock clients.
#include <winsock2.h>  // brings windows.h, after itself

#include <cstring>
#include <stdexcept>

#include "WinClients.h"

namespace winbench {
namespace {

constexpr DWORD kConnectTimeoutMs = 2000;
constexpr DWORD kReadTimeoutMs = 3000;

// Mivora.ini by CreateFile, one ReadFile, CloseHandle: a file of the account's size is read whole at once.
bool ReadIni() {
  const HANDLE file = CreateFileW(L".\\Mivora.ini", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  const BOOL read = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  // An empty file counts as a failure, so RawClient::Call then returns false without opening a
  // socket.
  return read && got > 0;
}

// Connects within the timeout: non-blocking connect, select, back to blocking.
bool BoundedConnect(SOCKET s, const sockaddr_in& address) {
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) return false;
  // A non-blocking connect normally returns at once with WSAEWOULDBLOCK while the handshake goes
  // on; only other errors end it here.
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    return false;
  }
  fd_set writable;
  // Winsock reports a refused connect in the exception set, not the writable one; without this set
  // select would sit out the whole timeout.
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  // Split into seconds and microseconds: 2000 ms gives 2 and 0, 2500 would give 2 and 500000.
  timeval wait{static_cast<long>(kConnectTimeoutMs / 1000), static_cast<long>(kConnectTimeoutMs % 1000 * 1000)};
  if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(s, &writable)) return false;
  // Call sets SO_RCVTIMEO and expects recv to wait; on a non-blocking socket recv would return at
  // once when no data is there yet.
  u_long off = 0;
  return ioctlsocket(s, FIONBIO, &off) == 0;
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
  if (withFileAndBounds_ && !ReadIni()) return false;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected;
  if (withFileAndBounds_) {
    const DWORD wait = kReadTimeoutMs;
    connected = BoundedConnect(s, address) &&
                setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait) == 0;
  } else {
    connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  std::size_t total = 0;
  // A failed connection or a short send skips the read, and the socket is still closed below.
  if (connected && send(s, head_.data(), static_cast<int>(head_.size()), 0) == static_cast<int>(head_.size())) {
    char buffer[4096];
    // Stops once the whole reply is in, as a client that reads Content-Length does.
    for (int n; total < kReplySize && (n = recv(s, buffer, sizeof buffer, 0)) > 0;)
      total += static_cast<std::size_t>(n);
  }
  closesocket(s);
  return total == kReplySize;
}

}  // namespace winbench
