/*
 * Fetches the benchmark's URL through WinINet: the URL and session are built once, and each call
 * opens the URL, reads the body and compares it with kBody.
 */
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <stdexcept>

#include "WinClients.h"

namespace winbench {

WinInetClient::WinInetClient(unsigned short port)
    : url_("http://127.0.0.1:" + std::to_string(port) + RequestTarget()),
      session_(
          InternetOpenA("Mozilla/3.0 (compatible; Indy Library)", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)) {
  if (session_ == nullptr) throw std::runtime_error("InternetOpen failed");
}

WinInetClient::~WinInetClient() { InternetCloseHandle(session_); }

bool WinInetClient::Call() {
  // The reload and no-cache-write flags make each call go to the server; an answer from the cache
  // would time no request at all.
  const HINTERNET request = InternetOpenUrlA(
      session_, url_.c_str(), nullptr, 0,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI, 0);
  if (request == nullptr) return false;
  char body[64];
  std::size_t total = 0;
  for (DWORD got = 0; InternetReadFile(request, body + total, sizeof body - total, &got) && got > 0;) total += got;
  InternetCloseHandle(request);
  return total == 8 && std::memcmp(body, kBody, 8) == 0;
}

}  // namespace winbench
