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

ssize_t ReadAtStart(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = pread(fd, buffer, size, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

constexpr std::size_t kFirstRead = 4096;

enum class Read { kDone, kAbsent, kUnreadable };

// A regular file read whole up to the limit, its type and size asked first.
Read ReadRegularFile(int fd, std::size_t limit, std::string& content, bool& truncated) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return Read::kUnreadable;
  if (!S_ISREG(info.st_mode)) return Read::kAbsent;
  const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  if (size > 0) {
    // The size known: one read of what the limit lets in, and nothing after it.
    content.resize(std::min(size, limit));
    const ssize_t got = ReadUpTo(fd, content.data(), content.size());
    if (got < 0) return Read::kUnreadable;
    content.resize(static_cast<std::size_t>(got));
    truncated = size > limit;
    return Read::kDone;
  }
  // A size of 0 may be a file whose size the system does not know ahead (in /proc):
  // read until its end or the limit, then one byte more to tell whether it went on.
  std::size_t total = 0;
  for (std::size_t capacity = std::min(kFirstRead, limit);; capacity = std::min(capacity * 2, limit)) {
    content.resize(capacity);
    const ssize_t got = ReadUpTo(fd, content.data() + total, capacity - total);
    if (got < 0) return Read::kUnreadable;
    total += static_cast<std::size_t>(got);
    if (total < capacity || capacity == limit) break;
  }
  content.resize(total);
  char more;
  truncated = total == limit && ReadUpTo(fd, &more, 1) == 1;
  return Read::kDone;
}

}  // namespace

WorkingDirectoryFile::WorkingDirectoryFile(std::string_view name, std::size_t limit) {
  std::string path = "./";  // the library's one name fits in the string's own storage
  path.append(name);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // There but not to be opened (no permission to read it): present, without content.
    struct stat info {};
    present_ = errno != ENOENT && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return;
  }
  const Descriptor file(fd);
  // An account file is smaller than the first read and comes whole in one positioned
  // read. Only a file can be read that way and come out short: a FIFO, a socket or a
  // terminal refuses a positioned read, a directory any read, and a device that
  // allows one fills the buffer. Anything else has its type asked first.
  const std::size_t first = std::min(small_.size(), limit);
  const ssize_t got = ReadAtStart(fd, small_.data(), first);
  if (got > 0 && static_cast<std::size_t>(got) < first) {
    present_ = readable_ = true;
    smallSize_ = static_cast<std::size_t>(got);
    return;
  }
  const Read read = ReadRegularFile(fd, limit, large_, truncated_);
  present_ = read != Read::kAbsent;
  readable_ = read == Read::kDone;
  if (!readable_) large_.clear();
}

}  // namespace platform
