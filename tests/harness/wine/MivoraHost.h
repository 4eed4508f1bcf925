#pragma once
// The test host's side of the boundary: loads the real Mivora.dll, makes host
// strings, and calls SendSMS through a stdcall pointer while watching the stack
// (32-bit; the 64-bit host calls it plainly).
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "mivora.h"

namespace wine_host {

struct Library {
  HMODULE module = nullptr;
  mivora_send_fn byName = nullptr;
  mivora_send_fn byOrdinal = nullptr;
};

// Loaded once per process from the folder of the test program.
const Library& Mivora();

struct Outcome {
  std::int32_t result = -1;
  std::u16string text;
  bool stackBalanced = false;
};

// Calls fn with three arguments pushed right to left and reports whether the
// function removed exactly those 12 bytes (on 64-bit Windows, where the caller
// owns the stack, a plain call that is always balanced).
std::int32_t CallChecked(mivora_send_fn fn, const mivora_char* number, const mivora_char* message,
                         mivora_char** retorno, bool& stackBalanced);

// One call with fresh UTF-16 inputs and Retorno starting empty; the inputs'
// reference counts are checked to be given back.
Outcome Send(std::u16string_view number, std::u16string_view message);

std::u16string TextOf(const mivora_char* text);
std::string Utf8(std::u16string_view text);

// A fresh, empty working directory for the duration of a test.
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  void Write(const std::wstring& name, std::string_view bytes) const;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring previous_;
  std::wstring path_;
};

}  // namespace wine_host
