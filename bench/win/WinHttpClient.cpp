#include <windows.h>
#include <winhttp.h>

#include <cstring>
#include <stdexcept>

#include "WinClients.h"

namespace winbench {

WinHttpClient::WinHttpClient(unsigned short port)
    : port_(port),
      session_(WinHttpOpen(L"Mozilla/3.0 (compatible; Indy Library)", WINHTTP_ACCESS_TYPE_NO_PROXY,
                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)) {
  // Throwing here means the destructor never runs, so it can close session_ without a null check.
  if (session_ == nullptr) throw std::runtime_error("WinHttpOpen failed");
}

WinHttpClient::~WinHttpClient() { WinHttpCloseHandle(static_cast<HINTERNET>(session_)); }

bool WinHttpClient::Call() {
  const std::string target = RequestTarget();
  const std::wstring wideTarget(target.begin(), target.end());
  bool good = false;
  const HINTERNET connection = WinHttpConnect(static_cast<HINTERNET>(session_), L"127.0.0.1", port_, 0);
  if (connection == nullptr) return false;
  const HINTERNET request = WinHttpOpenRequest(connection, L"GET", wideTarget.c_str(), nullptr, WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
  if (request != nullptr &&
      WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    char body[64];
    std::size_t total = 0;
    // Each read appends after the last and asks only for the space left, so a body in pieces of 3
    // and 5 bytes gives total 8, and a longer one cannot run past the 64 bytes.
    for (DWORD got = 0; WinHttpReadData(request, body + total, sizeof body - total, &got) && got > 0;) total += got;
    good = total == 8 && std::memcmp(body, kBody, 8) == 0;
  }
  if (request != nullptr) WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  return good;
}

}  // namespace winbench
