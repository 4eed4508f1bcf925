/*
 * Runs SendSMS inside the real Mivora.dll and hands its result back as plain values. Send makes
 * the two input strings, passes them through CallChecked to the export found by Mivora(), and
 * copies the returned text with TextOf. The loaded library is shared by the whole process.
 * ScopedWorkDir changes the current directory, which is also process-wide, so nested objects must
 * end in reverse order.
 */
#include "harness/wine/MivoraHost.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace wine_host {
namespace {

// Keeps the trailing separator, so a file name can be appended directly: C:\t\host.exe gives
// C:\t\. A path with no separator gives an empty string, because npos + 1 wraps to 0.
std::wstring ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  std::wstring path(buffer.data(), length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The 32-bit assembly reads these fields by offset (0, 4, 8 and 12 with 4-byte pointers), so their
// order must not change.
struct CallFrame {
  const mivora_char* number;
  const mivora_char* message;
  mivora_char** retorno;
  mivora_send_fn fn;
};

}  // namespace

const Library& Mivora() {
  // If the load throws, the static stays uninitialised and the next call tries again.
  static const Library library = [] {
    Library lib;
    lib.module = LoadLibraryW((ProgramFolder() + L"Mivora.dll").c_str());
    if (lib.module == nullptr) throw std::runtime_error("LoadLibrary(Mivora.dll) failed");
    lib.byName = reinterpret_cast<mivora_send_fn>(reinterpret_cast<void*>(GetProcAddress(lib.module, "SendSMS")));
    lib.byOrdinal =
        reinterpret_cast<mivora_send_fn>(reinterpret_cast<void*>(GetProcAddress(lib.module, MAKEINTRESOURCEA(1))));
    return lib;
  }();
  return library;
}

std::int32_t CallChecked(mivora_send_fn fn, const mivora_char* number, const mivora_char* message,
                         mivora_char** retorno, bool& stackBalanced) {
#if defined(__x86_64__)
  // One calling convention, the caller owns the stack: nothing to watch.
  stackBalanced = true;
  return fn(number, message, retorno);
#else
  // The assembly reaches the frame through EBX because each push moves ESP. ESI holds the old ESP
  // across the call, as stdcall callees preserve it, and restores it even after a wrong pop.
  CallFrame frame{number, message, retorno, fn};
  std::uint32_t before;
  std::uint32_t after;
  std::int32_t result;
  // Push right to left, call, and compare ESP afterwards: a stdcall callee pops 12 bytes.
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "pushl 8(%%ebx)\n\t"
      "pushl 4(%%ebx)\n\t"
      "pushl 0(%%ebx)\n\t"
      "call *12(%%ebx)\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result), "=&S"(before), "=&D"(after)
      : "b"(&frame)
      : "ecx", "edx", "memory", "cc");
  // From ESP 0x1000 the pushes lead to 0xFF4; a callee that pops 12 bytes returns at 0x1000, one
  // that pops none at 0xFF4, and the two values differ.
  stackBalanced = before == after;
  return result;
#endif
}

Outcome Send(std::u16string_view number, std::u16string_view message) {
  mivora_char* n = mivora_make_text(number.data(), static_cast<std::int32_t>(number.size()));
  mivora_char* m = mivora_make_text(message.data(), static_cast<std::int32_t>(message.size()));
  mivora_char* retorno = nullptr;
  Outcome outcome;
  outcome.result = CallChecked(Mivora().byName, n, m, &retorno, outcome.stackBalanced);
  outcome.text = TextOf(retorno);
  // EXPECT, not ASSERT: this function returns a value, and the inputs must still be freed after a
  // mismatch.
  EXPECT_EQ(mivora_header_of(n)->ref_count, 1) << "number reference not given back";
  EXPECT_EQ(mivora_header_of(m)->ref_count, 1) << "message reference not given back";
  EXPECT_NE(retorno, nullptr);
  if (retorno != nullptr) {
    EXPECT_EQ(mivora_header_of(retorno)->ref_count, 1);
  }
  mivora_free_text(n);
  mivora_free_text(m);
  return outcome;
}

std::u16string TextOf(const mivora_char* text) {
  if (text == nullptr) return {};
  return std::u16string(text, static_cast<std::size_t>(mivora_text_length(text)));
}

std::string Utf8(std::u16string_view text) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text never reaches it.
  if (text.empty()) return {};
  // The first call only measures, the second fills: "é" is one unit but needs 2 bytes.
  const int size = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()),
                                       static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                      bytes.data(), size, nullptr, nullptr);
  return bytes;
}

ScopedWorkDir::ScopedWorkDir() {
  wchar_t buffer[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, buffer);
  previous_ = buffer;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // A folder of its own: one a killed run left behind (a process id comes again)
  // may still hold a Mivora.ini, so a name that exists is passed over.
  static unsigned counter = 0;
  do {
    path_ = std::wstring(temp) + L"mivora-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
  } while (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
  SetCurrentDirectoryW(path_.c_str());
}

ScopedWorkDir::~ScopedWorkDir() {
  // Windows won't remove a directory that is still a process's current one, so step out first.
  SetCurrentDirectoryW(previous_.c_str());
  // Remove what the test left: files and directories one level deep.
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // In a do-while, continue still evaluates the condition, so the search moves on.
      if (name == L"." || name == L"..") continue;
      const std::wstring full = path_ + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(full.c_str());
      } else {
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find, &entry));
    // An open search handle would keep the folder from being removed below.
    FindClose(find);
  }
  RemoveDirectoryW(path_.c_str());
}

void ScopedWorkDir::Write(const std::wstring& name, std::string_view bytes) const {
  HANDLE file = CreateFileW((path_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failure here returns from Write only; the calling test runs on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace wine_host
