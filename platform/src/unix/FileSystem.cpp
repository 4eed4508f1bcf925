#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace platform {

bool FileExistsInWorkingDirectory(std::string_view name) {
  struct stat info {};
  if (stat(std::string(name).c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

std::optional<std::string> ReadFileInWorkingDirectory(std::string_view name) {
  const std::string path = "./" + std::string(name);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) content.append(buffer, n);
  if (std::ferror(file.get())) return std::nullopt;
  return content;
}

}  // namespace platform
