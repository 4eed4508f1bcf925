/*
 * The Windows side of Host.h, on the wide-character API. UTF-16 passes through unchanged except
 * when output goes to a pipe or file, where it becomes UTF-8. The library's path comes from the
 * program's own module path, and the loaded module passes to a Module object that frees it and
 * also reads its version resource. Failures to load are turned into one line of text with the
 * system's own explanation.
 */
#include "sendsms/Host.h"

#include <windows.h>

#include <shellapi.h>  // these need windows.h first
#include <winver.h>

#include <vector>

#include "text/Charsets.h"

namespace sendsms {
namespace {

// wchar_t has 16 bits on Windows, so only the pointer type changes. A view carries no terminating
// NUL: pass a whole std::u16string where the API expects a terminated string, and a bare view only
// along with its length.
const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

// A console gets wide characters, so every letter shows whatever its code page;
// a pipe or a file gets UTF-8 bytes.
void Write(DWORD which, std::u16string_view text) {
  const HANDLE handle = GetStdHandle(which);
  // A process without a standard handle, such as one started with no console, gets null here; the
  // text is then dropped.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, which makes it the test between console and
  // redirected output.
  if (GetConsoleMode(handle, &mode)) {
    while (!text.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, Wide(text), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) {
        return;
      }
      // WriteConsoleW counts UTF-16 units, matching the view; WriteFile below counts bytes, hence
      // the separate loop over the encoded string.
      text.remove_prefix(written);
    }
    return;
  }
  const std::string bytes = text::EncodeUtf8(text);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

// A null module stands for the program's own executable. The buffer covers the longest path
// Windows allows, and a failure returns length 0 and so an empty string.
std::u16string ModulePath(HMODULE module) {
  std::u16string path(32768, u'\0');
  const DWORD length =
      GetModuleFileNameW(module, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

// Four digits with leading zeros, the form in which version resources name their string tables:
// 0x409 gives "0409".
std::u16string Hex4(unsigned value) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string digits(4, u'0');
  for (int i = 3; i >= 0; --i, value >>= 4) digits[static_cast<std::size_t>(i)] = kHex[value & 0xF];
  return digits;
}

// One string of a file's version resource, in the first language it lists.
std::optional<std::u16string> FileVersionString(const std::u16string& path, std::u16string_view name) {
  DWORD ignored = 0;
  // Size 0 means the file has no version resource or cannot be read.
  const DWORD size = GetFileVersionInfoSizeW(Wide(path), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(Wide(path), 0, size, block.data())) return std::nullopt;
  struct Translation {
    WORD language;
    WORD codePage;
  };
  // Receives pointers into block, not copies, so whatever is returned has to be copied out before
  // block goes away.
  void* found = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &found, &bytes) || bytes < sizeof(Translation)) {
    return std::nullopt;
  }
  const auto* translation = static_cast<const Translation*>(found);
  // Language 0x0409 with code page 0x04B0 (1200, Unicode) gives
  // \StringFileInfo\040904B0\FileVersion for the name FileVersion.
  const std::u16string key =
      u"\\StringFileInfo\\" + Hex4(translation->language) + Hex4(translation->codePage) + u"\\" + std::u16string(name);
  UINT length = 0;
  if (!VerQueryValueW(block.data(), Wide(key), &found, &length) || found == nullptr) return std::nullopt;
  // For strings the length is in characters and counts the terminating NUL, which the loop below
  // takes off.
  std::u16string value(static_cast<const char16_t*>(found), length);
  while (!value.empty() && value.back() == u'\0') value.pop_back();
  return value;
}

// The system's text for an error. Inserts are not filled in by the system (it would
// read arguments nobody passed): a "%1" becomes the name of the file concerned.
std::u16string SystemMessage(DWORD code, std::u16string_view file) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // which is why the address of buffer is passed under a cast. It stays null on failure, and
  // LocalFree accepts null.
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text = u"error " + text::DecodeLatin1(std::to_string(code));
  if (length > 0) text += u": " + std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  // Error 193, "%1 is not a valid Win32 application", thus names the library. Each search starts
  // again at the beginning, so file itself must not contain "%1" or the loop would not end.
  for (std::size_t at; (at = text.find(u"%1")) != std::u16string::npos;) text.replace(at, 2, file);
  return text;
}

// Owns one reference to the loaded module; the function pointer and the library's texts are valid
// only while this object lives.
class Module final : public LoadedLibrary {
 public:
  Module(HMODULE module, mivora_send_fn send) : module_(module), send_(send) {}
  ~Module() override { FreeLibrary(module_); }
  mivora_send_fn SendSMS() const override { return send_; }
  std::u16string Path() const override { return ModulePath(module_); }
  std::optional<std::u16string> VersionString(std::u16string_view name) const override {
    // Reads the resource afresh from the file at each call, by the path the system reports for the
    // module.
    return FileVersionString(Path(), name);
  }

 private:
  HMODULE module_;
  mivora_send_fn send_;
};

}  // namespace

std::vector<std::u16string> CommandLineArguments(int, char**) {
  std::vector<std::u16string> arguments;
  int count = 0;
  // The parameters are ignored because argv is in the ANSI code page and may have lost letters;
  // the wide command line has them all.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  // The array and its strings are a single allocation, freed once after the strings have been
  // copied.
  LocalFree(argv);
  return arguments;
}

void WriteOut(std::u16string_view text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteError(std::u16string_view text) { Write(STD_ERROR_HANDLE, text); }

std::u16string CurrentDirectory() {
  std::u16string path(32768, u'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), reinterpret_cast<wchar_t*>(path.data()));
  path.resize(length);
  return path;
}

std::u16string_view LibraryFileName() { return u"Mivora.dll"; }

std::u16string LibraryPathBesideProgram() {
  const std::u16string program = ModulePath(nullptr);
  return program.substr(0, program.find_last_of(u"\\/") + 1) + std::u16string(LibraryFileName());
}

std::optional<std::string> ReadFileStart(const std::u16string& path, std::size_t limit) {
  // The generous sharing flags let the file be opened even while another process has it open for
  // writing or deletion.
  const HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(limit, '\0');
  DWORD got = 0;
  const BOOL read = ReadFile(file, bytes.data(), static_cast<DWORD>(limit), &got, nullptr);
  CloseHandle(file);
  if (!read) return std::nullopt;
  // got is below limit when the file is shorter, so the zero padding is removed.
  bytes.resize(got);
  return bytes;
}

std::unique_ptr<LoadedLibrary> LoadLibraryBesideProgram(std::u16string& error) {
  const std::u16string path = LibraryPathBesideProgram();
  const HMODULE module = LoadLibraryW(Wide(path));
  if (module == nullptr) {
    error = path + u": " + SystemMessage(GetLastError(), LibraryFileName());
    return nullptr;
  }
  const FARPROC symbol = GetProcAddress(module, "SendSMS");
  if (symbol == nullptr) {
    error = path + u": no export SendSMS";
    FreeLibrary(module);
    return nullptr;
  }
  // From here the Module frees the library; the failure path above has to do so itself.
  return std::make_unique<Module>(module, reinterpret_cast<mivora_send_fn>(reinterpret_cast<void*>(symbol)));
}

}  // namespace sendsms
