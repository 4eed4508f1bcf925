/*
 * Creates a temporary directory with a Mivora.ini, makes it the working directory of the whole
 * process, and undoes both on destruction.
 */
#include "WorkDir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace bench {

WorkDir::WorkDir() : previous_(std::filesystem::current_path()) {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/mivora-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::ofstream(path_ + "/Mivora.ini", std::ios::binary)
      << "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=conta\r\nSENHA=s3nha\r\nFROM=Loja\r\n";
  std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
  // The error_code overloads keep the destructor from throwing.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

bool IsLoopbackGateway() {
  const std::string_view host = MIVORA_GATEWAY_HOST;
  return host == "127.0.0.1" || host == "localhost";
}

}  // namespace bench
