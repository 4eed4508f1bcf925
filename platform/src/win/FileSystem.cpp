#include "platform/FileSystem.h"

#include <windows.h>

#include <memory>

namespace platform {
namespace {

std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct FindCloser {
  void operator()(HANDLE handle) const { FindClose(handle); }
};

}  // namespace

bool FileExistsInWorkingDirectory(std::string_view name) {
  const std::wstring path = Wide(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
  // Locked by another process: ask the directory listing instead.
  WIN32_FIND_DATAW entry;
  HANDLE raw = FindFirstFileW(path.c_str(), &entry);
  if (raw == INVALID_HANDLE_VALUE) return false;
  const std::unique_ptr<void, FindCloser> find(raw);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> ReadFileInWorkingDirectory(std::string_view name) {
  const std::wstring path = L".\\" + Wide(name);
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::unique_ptr<void, HandleCloser> file(raw);
  std::string content;
  char buffer[4096];
  DWORD n = 0;
  for (;;) {
    if (!ReadFile(raw, buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
    if (n == 0) return content;
    content.append(buffer, n);
  }
}

}  // namespace platform
