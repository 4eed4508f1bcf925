#pragma once
// The few file services the library needs, always relative to the host process's
// current working directory at the moment of the call. Names are plain ASCII.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when an entry of this name exists in the working directory and is not a
// directory. A file that cannot be inspected directly (held locked by another
// process) still counts when a directory listing shows it as a file.
bool FileExistsInWorkingDirectory(std::string_view name);

// The whole content of the file of this name in the working directory, opened with
// an explicit current-directory prefix; nullopt when it cannot be read.
std::optional<std::string> ReadFileInWorkingDirectory(std::string_view name);

}  // namespace platform
