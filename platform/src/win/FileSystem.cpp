#include "platform/FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace platform {
namespace {

// ".\" and the name, terminated. The library's one name is short and is put
// together on the stack, so a call allocates nothing for it; a longer one goes to the heap.
class RelativePath {
 public:
  explicit RelativePath(std::string_view ascii) {
    if (ascii.size() + 3 <= inline_.size()) {
      wchar_t* out = std::copy(ascii.begin(), ascii.end(), inline_.data() + 2);
      *out = L'\0';
    } else {
      heap_.assign(L".\\").append(ascii.begin(), ascii.end());
    }
  }
  const wchar_t* c_str() const { return heap_.empty() ? inline_.data() : heap_.c_str(); }

 private:
  std::array<wchar_t, 64> inline_{L'.', L'\\'};
  std::wstring heap_;
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct FindCloser {
  void operator()(HANDLE handle) const { FindClose(handle); }
};

// For an entry that could not be opened: whether it is a file all the same (held
// without sharing, or not to be read by this user) rather than a directory.
bool ExistsAsFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
  // Locked so that even its attributes cannot be read: ask the directory listing instead.
  WIN32_FIND_DATAW entry;
  HANDLE raw = FindFirstFileW(path, &entry);
  if (raw == INVALID_HANDLE_VALUE) return false;
  const std::unique_ptr<void, FindCloser> find(raw);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Up to size bytes into buffer; false on an error. `got` is short only at the end of the file.
bool ReadUpTo(HANDLE file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    if (!ReadFile(file, buffer + got, piece, &n, nullptr)) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

constexpr std::size_t kFirstRead = 4096;

}  // namespace

WorkingDirectoryFile::WorkingDirectoryFile(std::string_view name, std::size_t limit) {
  const RelativePath path(name);
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) present_ = ExistsAsFile(path.c_str());
    return;
  }
  const std::unique_ptr<void, HandleCloser> file(raw);
  if (GetFileType(raw) != FILE_TYPE_DISK) return;  // a pipe, a console, a device
  present_ = true;

  // An account file is smaller than the first read and comes whole in it: a short
  // read of a disk file is its end.
  const std::size_t first = std::min(small_.size(), limit);
  std::size_t got = 0;
  if (!ReadUpTo(raw, small_.data(), first, got)) return;
  if (got < first) {
    readable_ = true;
    smallSize_ = got;
    return;
  }
  // The first read filled: the rest in growing reads until the end or the limit, then
  // one byte more to tell whether the file went on.
  large_.assign(small_.data(), got);
  std::size_t total = got;
  while (total == large_.size() && total < limit) {
    large_.resize(std::min(std::max(2 * total, kFirstRead), limit));
    std::size_t more = 0;
    if (!ReadUpTo(raw, large_.data() + total, large_.size() - total, more)) {
      large_.clear();
      return;
    }
    total += more;
  }
  large_.resize(total);
  readable_ = true;
  char probe;
  std::size_t extra = 0;
  truncated_ = total == limit && ReadUpTo(raw, &probe, 1, extra) && extra == 1;
}

}  // namespace platform
