/*
 * Gathers what the self-test reports about Windows or Wine, and takes Windows Sockets away from
 * the process on request. The description is pieced together from ntdll and the registry, and a
 * registry value that cannot be read only shortens it. The socket functions all act on the
 * process-wide count of WSAStartup calls, so order matters: TakeWindowsSocketsAway, then
 * StartSocketsForSimulator, and one GiveSocketsBack for that start.
 */
#include "sendsms/SelfTestSystem.h"

#include <winsock2.h>

#include <windows.h>  // after winsock2.h, which it would otherwise replace by winsock.h

#include "text/Charsets.h"

namespace sendsms {
namespace {

// Gives nullptr when the export does not exist, so callers test the result before calling it.
// GetModuleHandleW adds no reference to ntdll, so there is nothing to release.
template <typename Function>
Function NtdllExport(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  // The step through void (*)() avoids compiler warnings about casting between unlike function
  // types.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)));
}

std::u16string Number(unsigned long value) { return text::DecodeLatin1(std::to_string(value)); }

// A value of the system's own description of its version, or empty.
std::u16string CurrentVersionValue(const wchar_t* name, DWORD type) {
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  if (type == RRF_RT_REG_DWORD) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, type, nullptr, &value, &size) != ERROR_SUCCESS) return u"";
    return Number(value);
  }
  wchar_t value[256] = {};
  // Counted in bytes, so 512 for these 256 characters; a longer value makes the call fail and is
  // treated as absent.
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, type, nullptr, value, &size) != ERROR_SUCCESS) return u"";
  return reinterpret_cast<const char16_t*>(value);
}

bool SocketsStarted() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Any other error, such as no sockets left, still shows that Windows Sockets is started.
  if (s == INVALID_SOCKET) return WSAGetLastError() != WSANOTINITIALISED;
  closesocket(s);
  return true;
}

}  // namespace

std::u16string SystemDescription() {
  // GetVersionEx reports what the program's manifest claims to know; ntdll tells the truth.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  // RtlGetVersion requires the size to be set before the call.
  info.dwOSVersionInfoSize = sizeof info;
  const auto get = NtdllExport<GetVersion>("RtlGetVersion");
  if (get == nullptr || get(&info) != 0) return u"Windows (version unknown)";
  std::u16string description = u"Windows " + Number(info.dwMajorVersion) + u"." + Number(info.dwMinorVersion) + u"." +
                               Number(info.dwBuildNumber);
  const std::u16string revision = CurrentVersionValue(L"UBR", RRF_RT_REG_DWORD);
  if (!revision.empty()) description += u"." + revision;
  // Build 22631 with release 23H2 and edition Professional gives "Windows 11 23H2, Professional".
  std::u16string details;
  // Windows 11 still calls itself 10.0; its builds start at 22000.
  if (info.dwMajorVersion == 10) details = info.dwBuildNumber >= 22000 ? u"Windows 11" : u"Windows 10";
  const std::u16string release = CurrentVersionValue(L"DisplayVersion", RRF_RT_REG_SZ);
  if (!release.empty()) details += (details.empty() ? u"" : u" ") + release;
  const std::u16string edition = CurrentVersionValue(L"EditionID", RRF_RT_REG_SZ);
  if (!edition.empty()) details += (details.empty() ? u"" : u", ") + edition;
  if (info.szCSDVersion[0] != L'\0') {
    details += (details.empty() ? u"" : u", ") + std::u16string(reinterpret_cast<const char16_t*>(info.szCSDVersion));
  }
  if (!details.empty()) description += u" (" + details + u")";
  return description;
}

std::optional<std::u16string> WineVersion() {
  using Version = const char*(CDECL*)();
  using HostVersion = void(CDECL*)(const char**, const char**);
  const auto version = NtdllExport<Version>("wine_get_version");
  if (version == nullptr) return std::nullopt;
  std::u16string text = u"Wine " + text::DecodeLatin1(version());
  if (const auto host = NtdllExport<HostVersion>("wine_get_host_version")) {
    const char* system = nullptr;
    const char* release = nullptr;
    host(&system, &release);
    if (system != nullptr && release != nullptr) {
      text += u" on " + text::DecodeLatin1(system) + u" " + text::DecodeLatin1(release);
    }
  }
  return text;
}

std::u16string_view SystemTlsName() { return u"Schannel"; }

std::string SystemLineEnds(std::string text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (const char c : text) {
    // Expects bare \n: a text that already held \r\n would come out with \r\r\n.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Each round lowers the count by one. If the process holds two references, round 1 goes from 2 to
// 3 to 1, round 2 from 1 to 2 to 0, and the result is 2.
std::optional<int> TakeWindowsSocketsAway() {
  constexpr int kMostRounds = 8;
  for (int round = 1; round <= kMostRounds; ++round) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    WSACleanup();
    WSACleanup();
    if (!SocketsStarted()) return round;
  }
  return 0;
}

void StartSocketsForSimulator() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

void GiveSocketsBack() { WSACleanup(); }

}  // namespace sendsms
