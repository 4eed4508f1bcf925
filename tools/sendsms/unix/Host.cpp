/*
 * The Linux side of Host.h, on plain POSIX calls and the dynamic loader. Text is UTF-8 at the
 * system's edge and UTF-16 inside, so each function converts on its way in or out. The library's
 * path is derived from the running executable, not from the working directory, and the loaded
 * handle passes to a SharedObject that closes it.
 */
#include "sendsms/Host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/Charsets.h"

namespace sendsms {
namespace {

// write may take only part of the bytes, as on a pipe, so the loop goes on with the rest; a call
// interrupted by a signal is repeated.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report to
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The folder keeps its final slash so a file name can be appended directly: "/opt/sms/sendsms"
// gives "/opt/sms/". readlink adds no terminating NUL, so its return value sets the length.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "./";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/') + 1);
}

// Owns the dlopen handle. The pointer from SendSMS, and texts the library returned, must not be
// used once this object is gone.
class SharedObject final : public LoadedLibrary {
 public:
  SharedObject(void* handle, mivora_send_fn send) : handle_(handle), send_(send) {}
  ~SharedObject() override { ::dlclose(handle_); }
  mivora_send_fn SendSMS() const override { return send_; }
  std::u16string Path() const override {
    Dl_info info{};
    // Asks the loader which file contains the function, so the answer is what was really mapped,
    // not the path requested.
    if (::dladdr(reinterpret_cast<void*>(send_), &info) == 0 || info.dli_fname == nullptr) return u"?";
    return text::DecodeUtf8(info.dli_fname);
  }
  std::optional<std::u16string> VersionString(std::u16string_view) const override { return std::nullopt; }

 private:
  void* handle_;
  mivora_send_fn send_;
};

}  // namespace

std::vector<std::u16string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(text::DecodeUtf8(argv[i]));
  return arguments;
}

void WriteOut(std::u16string_view text) { WriteAll(STDOUT_FILENO, text::EncodeUtf8(text)); }
void WriteError(std::u16string_view text) { WriteAll(STDERR_FILENO, text::EncodeUtf8(text)); }

std::u16string CurrentDirectory() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return u"?";
  // getcwd ends the path with a NUL; the unused rest of the buffer is cut off here.
  path.resize(std::strlen(path.c_str()));
  return text::DecodeUtf8(path);
}

std::u16string_view LibraryFileName() { return u"libMivora.so"; }

std::u16string LibraryPathBesideProgram() {
  return text::DecodeUtf8(ProgramFolder()) + std::u16string(LibraryFileName());
}

std::optional<std::string> ReadFileStart(const std::u16string& path, std::size_t limit) {
  const int fd = ::open(text::EncodeUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  // read may deliver less than asked before the end, so it is repeated until limit or end of file;
  // a shorter file gives a shorter string.
  while (got < limit) {
    const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

std::unique_ptr<LoadedLibrary> LoadLibraryBesideProgram(std::u16string& error) {
  const std::string path = text::EncodeUtf8(LibraryPathBesideProgram());
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one is reported here
  // with a reason instead of ending the program in the middle of a send. The slash in the path
  // keeps dlopen from searching the system's library directories.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = text::DecodeUtf8(::dlerror());
    return nullptr;
  }
  void* symbol = ::dlsym(handle, "SendSMS");
  if (symbol == nullptr) {
    error = text::DecodeUtf8(path) + u": no export SendSMS";
    ::dlclose(handle);
    return nullptr;
  }
  return std::make_unique<SharedObject>(handle, reinterpret_cast<mivora_send_fn>(symbol));
}

}  // namespace sendsms
