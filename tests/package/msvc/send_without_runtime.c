/* A program as Microsoft's tools build it, linked against the package's
 * Mivora-msvc.lib and nothing of a C runtime: only kernel32 and Mivora.dll. It sends
 * "Olá mundo" to 1199998888, writes the outcome text as UTF-8 to standard output and
 * exits with 0 when sent, 1 when not. With no C runtime there are no headers either:
 * the few declarations it needs are written here, as the Windows SDK and mivora.h
 * declare them. */
typedef unsigned short char16;
typedef void* handle;

__declspec(dllimport) handle __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(handle file, const void* bytes, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, unsigned long flags, const char16* units,
                                                        int length, char* bytes, int size, const char* fallback,
                                                        int* used_fallback);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) int __stdcall SendSMS(const char16* number, const char16* message, char16** retorno);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#define CP_UTF8 65001u

/* Constant host strings (reference count -1): code page 1200, element size 2, count,
 * length in units, then the units and a 0 unit. */
struct host_text {
  unsigned short code_page, element_size;
  int ref_count, length;
  char16 units[12];
};
static const struct host_text number = {1200, 2, -1, 10, {'1', '1', '9', '9', '9', '9', '8', '8', '8', '8', 0}};
static const struct host_text message = {1200, 2, -1, 9, {'O', 'l', 0xE1, ' ', 'm', 'u', 'n', 'd', 'o', 0}};
static char line[1024];

void __cdecl start(void) {
  char16* retorno = 0;
  int sent = SendSMS(number.units, message.units, &retorno);
  int length = retorno ? ((const int*)retorno)[-1] : 0;
  int size = WideCharToMultiByte(CP_UTF8, 0, retorno, length, line, (int)sizeof line - 1, 0, 0);
  unsigned long written = 0;
  line[size] = '\n';
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (unsigned long)size + 1, &written, 0);
  ExitProcess(sent == 1 ? 0 : 1);
}
