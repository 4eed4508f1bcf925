#pragma once
// The one file service the library needs: a file in the host process's current
// working directory at the moment of the call, named with an explicit
// current-directory prefix. Names are plain ASCII.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct WorkingDirectoryFile {
  // Only a regular file counts: a directory, a FIFO, a device or a socket of that
  // name is absent. A file that cannot be inspected directly (held locked by another
  // process) still counts when a directory listing shows it as a file.
  bool present = false;
  // Its first bytes, at most the limit asked for; nullopt when it is present but
  // cannot be read.
  std::optional<std::string> content;
  // The file holds more than the limit.
  bool truncated = false;
};

// Opens the entry once, without blocking (a FIFO never waits for a writer), tells its
// type from the open handle and reads at most `limit` bytes of it.
WorkingDirectoryFile ReadWorkingDirectoryFile(std::string_view name, std::size_t limit);

}  // namespace platform
