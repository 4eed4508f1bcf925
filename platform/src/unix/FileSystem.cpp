#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Up to size bytes into buffer; the count read (short only at the end of the file),
// or -1 on an error.
ssize_t ReadUpTo(int fd, char* buffer, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = read(fd, buffer + total, size - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

constexpr std::size_t kFirstRead = 4096;

}  // namespace

WorkingDirectoryFile ReadWorkingDirectoryFile(std::string_view name, std::size_t limit) {
  const std::string path = "./" + std::string(name);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // There but not to be opened (no permission to read it): present, without content.
    struct stat info {};
    const bool regular = errno != ENOENT && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return {regular, std::nullopt, false};
  }
  const Descriptor file(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) return {true, std::nullopt, false};
  if (!S_ISREG(info.st_mode)) return {};

  WorkingDirectoryFile result{true, std::string(), false};
  std::string& content = *result.content;
  const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  if (size > 0) {
    // The size known: one read of what the limit lets in, and nothing after it.
    content.resize(std::min(size, limit));
    const ssize_t got = ReadUpTo(fd, content.data(), content.size());
    if (got < 0) return {true, std::nullopt, false};
    content.resize(static_cast<std::size_t>(got));
    result.truncated = size > limit;
    return result;
  }
  // A size of 0 may be a file whose size the system does not know ahead (in /proc):
  // read until its end or the limit, then one byte more to tell whether it went on.
  std::size_t total = 0;
  for (std::size_t capacity = std::min(kFirstRead, limit);; capacity = std::min(capacity * 2, limit)) {
    content.resize(capacity);
    const ssize_t got = ReadUpTo(fd, content.data() + total, capacity - total);
    if (got < 0) return {true, std::nullopt, false};
    total += static_cast<std::size_t>(got);
    if (total < capacity || capacity == limit) break;
  }
  content.resize(total);
  char more;
  result.truncated = total == limit && ReadUpTo(fd, &more, 1) == 1;
  return result;
}

}  // namespace platform
