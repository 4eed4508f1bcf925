/* Mivora.dll: send one SMS through the web SMS gateway.
 *
 *   int32_t SendSMS(number, message, &retorno);   1 sent, 0 not sent
 *
 * On 32-bit Windows the export is __stdcall, named SendSMS at ordinal 1 of
 * Mivora.dll. The 64-bit Mivora.dll exports it by the same name and ordinal with
 * the platform's only calling convention; a process loads the DLL of its own
 * bitness. The Linux build, libMivora.so, exports SendSMS with the platform's own
 * calling convention.
 *
 * Texts cross the boundary as counted, reference-counted UTF-16 strings: a
 * pointer to the first code unit, preceded by a 12-byte header (the layout of a
 * Delphi UnicodeString on 32-bit Windows). A null pointer is the empty text. The
 * helpers below make such strings for a C or C++ host. On 64-bit Windows the same
 * twelve bytes precede the text; the library's own outcome texts there have four
 * more bytes of padding in front (the 16-byte header of a 64-bit Delphi
 * UnicodeString), so their text is 8-byte aligned.
 *
 * retorno: pass a variable holding NULL, a constant text (ref_count -1), or a text
 * the library returned earlier (which the library then releases). On return it
 * holds the outcome text, owned by the library: read it, copy it, never free it,
 * and copy it before unloading the library. Unloading frees every outcome text:
 * set retorno to NULL right after FreeLibrary or dlclose, or the next call after a
 * new load gets a pointer into freed memory, which the library cannot tell from a
 * live text (a wrong outcome, or a crash). The library never frees a text it did
 * not make. Give each outcome back in one of two ways: pass the same variable to
 * the next call, or release it with mivora_release_outcome once it is read (the
 * library frees it on a later call, on any thread, or when it is unloaded). One
 * retorno variable must not be used by two threads at once.
 *
 * Mivora.ini is read from the host process's current working directory.
 */
#ifndef MIVORA_H
#define MIVORA_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define MIVORA_ATOMIC_LOAD(count) __atomic_load_n((count), __ATOMIC_ACQUIRE)
#define MIVORA_ATOMIC_DECREMENT(count) ((void)__atomic_fetch_sub((count), 1, __ATOMIC_ACQ_REL))
#elif defined(_MSC_VER)
#include <intrin.h>
#define MIVORA_ATOMIC_LOAD(count) (*(int32_t volatile*)(count))
#define MIVORA_ATOMIC_DECREMENT(count) ((void)_InterlockedDecrement((long volatile*)(count)))
#elif defined(_WIN32)
#include <windows.h>
#define MIVORA_ATOMIC_LOAD(count) (*(int32_t volatile*)(count))
#define MIVORA_ATOMIC_DECREMENT(count) ((void)InterlockedDecrement((LONG volatile*)(count)))
#else
#error "mivora.h: no atomic decrement known for this compiler"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define MIVORA_CALL __stdcall
#define MIVORA_API
#elif defined(__GNUC__) || defined(__clang__)
#define MIVORA_CALL
#define MIVORA_API __attribute__((visibility("default")))
#else
#define MIVORA_CALL
#define MIVORA_API
#endif

typedef char16_t mivora_char;

/* The 12 bytes in front of the first code unit. */
typedef struct mivora_header {
  uint16_t code_page;    /* 1200 for UTF-16 */
  uint16_t element_size; /* 2 for UTF-16; 1 for 8-bit text in code_page */
  int32_t ref_count;     /* -1 constant; 1 or more holders */
  int32_t length;        /* elements, without the terminator: the text ends here, a 0 inside counts */
} mivora_header;

/* The export, for hosts that link the import library or declare it themselves. */
typedef int32_t(MIVORA_CALL* mivora_send_fn)(const mivora_char* number, const mivora_char* message,
                                             mivora_char** retorno);
#ifndef MIVORA_NO_PROTOTYPE
MIVORA_API int32_t MIVORA_CALL SendSMS(const mivora_char* number, const mivora_char* message, mivora_char** retorno);
#endif

/* A constant text from a u"" literal, made at compile time: the header (ref_count
 * -1, which the library never changes) and the literal's units in one static,
 * read-only object. Declares `name`, a pointer to its first unit, at file or block
 * scope, in C (C11) and C++:
 *
 *   MIVORA_CONSTANT_TEXT(number, u"1199998888");
 *   int32_t sent = SendSMS(number, message, &retorno);
 *
 * Every text passed in needs the header in front of it. A bare literal
 * (SendSMS(u"1199998888", ...)) has none: the library takes whatever bytes lie in
 * front of it for a count and a length, and adds to a count that looks held, which
 * in a literal's read-only memory crashes the program. Nothing to free. */
#define MIVORA_CONSTANT_TEXT(name, literal)                                                                  \
  static const struct {                                                                                      \
    mivora_header header;                                                                                    \
    mivora_char units[sizeof(literal) / sizeof(mivora_char)];                                                \
  } name##_mivora_constant = {{1200, 2, -1, (int32_t)(sizeof(literal) / sizeof(mivora_char) - 1)}, literal}; \
  static const mivora_char* const name = name##_mivora_constant.units

static inline mivora_header* mivora_header_of(const void* text) {
  return (mivora_header*)((char*)(uintptr_t)text - sizeof(mivora_header));
}

/* Makes a host string of `length` elements (size 1 or 2) in the host's own heap.
 * ref_count 1 for a normal text, -1 for a constant. Release with mivora_free_text. */
static inline void* mivora_make_raw(const void* elements, int32_t length, uint16_t element_size, uint16_t code_page,
                                    int32_t ref_count) {
  size_t bytes = sizeof(mivora_header) + ((size_t)length + 1) * element_size;
  char* block = (char*)malloc(bytes);
  mivora_header* header = (mivora_header*)block;
  if (block == NULL) return NULL;
  header->code_page = code_page;
  header->element_size = element_size;
  header->ref_count = ref_count;
  header->length = length;
  if (length > 0) memcpy(block + sizeof(mivora_header), elements, (size_t)length * element_size);
  memset(block + sizeof(mivora_header) + (size_t)length * element_size, 0, element_size);
  return block + sizeof(mivora_header);
}

/* A UTF-16 text from `length` code units. */
static inline mivora_char* mivora_make_text(const mivora_char* units, int32_t length) {
  return (mivora_char*)mivora_make_raw(units, length, 2, 1200, 1);
}

/* A UTF-16 text from a zero-terminated string of code units. */
static inline mivora_char* mivora_make_textz(const mivora_char* units) {
  int32_t length = 0;
  while (units[length] != 0) ++length;
  return mivora_make_text(units, length);
}

/* An 8-bit text in a Windows code page (65001 UTF-8, 1252, 28591, 20127, 0 ANSI). */
static inline mivora_char* mivora_make_text8(const char* bytes, int32_t length, uint16_t code_page) {
  return (mivora_char*)mivora_make_raw(bytes, length, 1, code_page, 1);
}

/* Frees a text made by the helpers above (never one returned by the library). */
static inline void mivora_free_text(void* text) {
  if (text != NULL) free(mivora_header_of(text));
}

/* Gives up the outcome text in *retorno once it has been read or copied: its
 * reference count is decremented atomically and *retorno becomes NULL, ready for
 * the next call. The library frees the text on a later call or when it is
 * unloaded. A constant (ref_count -1) is left alone. */
static inline void mivora_release_outcome(mivora_char** retorno) {
  int32_t* count;
  if (retorno == NULL || *retorno == NULL) return;
  count = &mivora_header_of(*retorno)->ref_count;
  if (MIVORA_ATOMIC_LOAD(count) >= 1) MIVORA_ATOMIC_DECREMENT(count);
  *retorno = NULL;
}

/* Length in elements of any host string; 0 for NULL. */
static inline int32_t mivora_text_length(const void* text) { return text == NULL ? 0 : mivora_header_of(text)->length; }

#ifdef __cplusplus
}

namespace mivora {

// A UTF-16 host string made by the host and freed when it goes out of scope.
class HostText {
 public:
  explicit HostText(const char16_t* units, int32_t length) : text_(mivora_make_text(units, length)) {}
  explicit HostText(const char16_t* zeroTerminated) : text_(mivora_make_textz(zeroTerminated)) {}
  template <class Text>  // std::u16string, std::u16string_view
  explicit HostText(const Text& text) : HostText(text.data(), static_cast<int32_t>(text.size())) {}
  ~HostText() { mivora_free_text(text_); }
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  // Null only when the host's heap is exhausted.
  const mivora_char* get() const { return text_; }

 private:
  mivora_char* text_;
};

}  // namespace mivora
#endif

#endif /* MIVORA_H */
