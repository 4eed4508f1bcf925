#pragma once
// The one file service the library needs: a file in the host process's current
// working directory at the moment of the call, named with an explicit
// current-directory prefix. Names are plain ASCII.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The entry opened once, without blocking (a FIFO never waits for a writer), its type
// told from the open handle (by the handle's type, or by a first read that only a
// file can give) and at most `limit` bytes of it read, all at construction.
// A file of a few kilobytes is held inside the object, so reading it allocates nothing;
// the object lives where it is made (it cannot be copied or moved).
class WorkingDirectoryFile {
 public:
  WorkingDirectoryFile(std::string_view name, std::size_t limit);
  WorkingDirectoryFile(const WorkingDirectoryFile&) = delete;
  WorkingDirectoryFile& operator=(const WorkingDirectoryFile&) = delete;

  // Only a regular file counts: a directory, a FIFO, a device or a socket of that
  // name is absent. A file that cannot be inspected directly (held locked by another
  // process) still counts when a directory listing shows it as a file.
  bool present() const { return present_; }
  // Present, and its bytes were read.
  bool readable() const { return readable_; }
  // Its first bytes, at most the limit asked for; empty when it is not readable.
  std::string_view content() const {
    return large_.empty() ? std::string_view(small_.data(), smallSize_) : std::string_view(large_);
  }
  // The file holds more than the limit.
  bool truncated() const { return truncated_; }

 private:
  bool present_ = false;
  bool readable_ = false;
  bool truncated_ = false;
  std::size_t smallSize_ = 0;
  std::array<char, 4096> small_;
  std::string large_;
};

}  // namespace platform
