// Loads Mivora.dll with an unusual x87 control word and MXCSR set, and fails
// unless both are unchanged afterwards. MXCSR's six exception flags (bits 0-5) are
// status, not control: the system DLLs the library imports may raise one (the
// 64-bit Wine's crypt32 leaves "inexact" set), which changes no rounding, precision
// or exception mask of the host's.
#include <windows.h>

#include <cstdio>

int main() {
  unsigned short control = 0x1372;  // 53-bit precision, round up, some exceptions unmasked
  asm volatile("fldcw %0" : : "m"(control));
  unsigned mxcsr = 0x3F80 | 0x6000;  // all masked, round toward zero
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));

  HMODULE module = LoadLibraryW(L"Mivora.dll");
  unsigned short controlAfter = 0;
  unsigned mxcsrAfter = 0;
  asm volatile("fnstcw %0" : "=m"(controlAfter));
  asm volatile("stmxcsr %0" : "=m"(mxcsrAfter));
  if (module == nullptr) {
    std::printf("LoadLibrary failed: %lu\n", GetLastError());
    return 1;
  }
  FreeLibrary(module);
  std::printf("x87 control word %04x -> %04x, MXCSR %04x -> %04x\n", control, controlAfter, mxcsr, mxcsrAfter);
  constexpr unsigned kMxcsrFlags = 0x3F;
  return (control == controlAfter && (mxcsr & ~kMxcsrFlags) == (mxcsrAfter & ~kMxcsrFlags)) ? 0 : 1;
}
