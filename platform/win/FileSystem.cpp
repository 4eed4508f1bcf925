/*
 * Checks for and reads files by name through the wide Windows API. Both functions first turn the
 * UTF-16 view into a null-terminated wide string, and failure to open or find a file comes back as
 * a plain value, not an exception.
 */
#include "platform/FileSystem.h"

#include <windows.h>

#include <memory>

namespace platform {
namespace {

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct FindCloser {
  void operator()(HANDLE handle) const { FindClose(handle); }
};

}  // namespace

bool FileExistsInWorkingDirectory(std::u16string_view name) {
  const std::wstring path = Wide(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A directory of that name does not count as a file.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
  // Locked by another process: ask the directory listing instead.
  WIN32_FIND_DATAW entry;
  std::unique_ptr<void, FindCloser> find(FindFirstFileW(path.c_str(), &entry));
  if (find.get() == INVALID_HANDLE_VALUE) {
    // INVALID_HANDLE_VALUE is not null, so without the release FindClose would be called on it.
    find.release();
    return false;
  }
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> ReadFileInWorkingDirectory(std::u16string_view name) {
  const std::wstring path = L".\\" + Wide(name);
  // Sharing read, write and delete lets the open succeed while another process has the file open
  // for writing.
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
  std::unique_ptr<void, HandleCloser> file(raw);
  std::string content;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(raw, buffer, sizeof buffer, &n, nullptr) && n > 0) content.append(buffer, n);
  return content;
}

}  // namespace platform
