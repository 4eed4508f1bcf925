#pragma once
// What the command-line host needs from the operating system: its arguments as
// UTF-16, the console, the working directory, and the library loaded from the
// program's own folder. One source per system (unix/, win/).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mivora.h"

namespace sendsms {

// The arguments after the program name: UTF-8 argv decoded on Linux, the wide
// command line on Windows.
std::vector<std::u16string> CommandLineArguments(int argc, char** argv);

// Console output: wide characters on a Windows console, UTF-8 bytes otherwise.
void WriteOut(std::u16string_view text);
void WriteError(std::u16string_view text);

std::u16string CurrentDirectory();

// Mivora.dll or libMivora.so.
std::u16string_view LibraryFileName();

// The library loaded from the folder of this program; unloaded on destruction,
// which also releases every outcome text it handed out.
class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  virtual mivora_send_fn SendSMS() const = 0;
  // The file the system loaded.
  virtual std::u16string Path() const = 0;
  // A string of the library's version resource (FileVersion, GatewayDefaults...);
  // nullopt when it has none, as libMivora.so.
  virtual std::optional<std::u16string> VersionString(std::u16string_view name) const = 0;
};

// Null with a reason in error when the library or its export cannot be found.
std::unique_ptr<LoadedLibrary> LoadLibraryBesideProgram(std::u16string& error);

// Where LoadLibraryBesideProgram looks for the library.
std::u16string LibraryPathBesideProgram();

// The first bytes of a file, at most limit of them; nullopt when it cannot be read.
std::optional<std::string> ReadFileStart(const std::u16string& path, std::size_t limit);

}  // namespace sendsms
