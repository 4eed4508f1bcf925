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

/* Which outcomes may have sent the SMS, for a host that retries:
 *
 *   MIVORA_ACCEPTED    result 1: the gateway took the message; retorno is its id.
 *   MIVORA_NOT_SENT    nothing of the request left the computer (the checks,
 *                      Mivora.ini, the name's resolution, the connect, the TLS
 *                      handshake), or the gateway refused it with one of its codes:
 *                      sending again is safe, though it may fail the same way.
 *   MIVORA_MAYBE_SENT  the request, or part of it, may have reached the gateway
 *                      (a read timeout, a close or reset after the request, an HTTP
 *                      status, "Erro inesperado", a cut reply...): the SMS may
 *                      have been sent. Check before sending it again.
 *
 * Retry automatically only MIVORA_NOT_SENT. mivora_outcome_of takes the result
 * and the outcome text (retorno as returned, or a zero-terminated copy of it);
 * a text no row of the rule matches (a text of a later version, none at all) is
 * MIVORA_MAYBE_SENT. The rule's rows, first match wins: the whole text
 * (MIVORA_MATCH_EXACT), its start with a detail of that same outcome after it
 * (MIVORA_MATCH_PREFIX), or its start with any other text after it
 * (MIVORA_MATCH_REST: a status line as received, a socket error number without a
 * row of its own). Texts in Latin-1, one byte per UTF-16 code unit. */
typedef enum mivora_outcome { MIVORA_ACCEPTED = 1, MIVORA_NOT_SENT = 2, MIVORA_MAYBE_SENT = 3 } mivora_outcome;

#define MIVORA_MATCH_EXACT 0
#define MIVORA_MATCH_PREFIX 1
#define MIVORA_MATCH_REST 2

/* clang-format off */
/* BEGIN generated by tools/gen_outcome_classes.py from tools/outcome_classes.txt; do not edit */
#define MIVORA_OUTCOME_RULES(X)                                                                                        \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "N\372mero do celular inv\341lido.")                                          \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Mensagem extensa. M\341ximo de 160 caracteres.")                             \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Arquivo Mivora.ini n\343o existe.")                                          \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Erro no Mivora.ini. Par\342metros inv\341lidos.")                            \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Tipo de arquivo INI inv\341lido.")                                           \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "Erro no Mivora.ini. Valor inv\341lido em [CONEXAO] ")                       \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Formato de n\372mero m\363vel de destinat\341rio inv\341lido.")              \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Texto da mensagem est\341 vazio.")                                           \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "N\372mero m\363vel inv\341lido ou n\343o suportado pelo sistema.")           \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Sistema indispon\355vel tente novamente mais tarde.")                        \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Cr\351dito insuficiente para realizar o envio.")                             \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Usu\341rio ou senha inv\341lidos.")                                          \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "Data ou hora de agendamento inv\341lidos.")                                  \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "Erro inesperado")                                                          \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Connect timed out.")                                          \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Read timed out.")                                           \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Connection Closed Gracefully.")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Max line length exceeded.")                                 \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Max header count exceeded.")                                \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Max header size exceeded.")                                 \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Max body size exceeded.")                                   \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Invalid chunk size.")                                       \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Invalid chunk data.")                                       \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: Conflicting Content-Length.")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: the server answered in plain HTTP.")                     \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: the server closed the connection during the handshake.") \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: certificate issuer not trusted.")                      \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: certificate expired or not yet valid.")                \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: certificate does not match the host name.")            \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: certificate not accepted.")                            \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: handshake failed.")                                    \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: invalid data from the server.")                        \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: the connection was cut before the reply ended.")       \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: the request could not be encrypted.")                  \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_EXACT, "regSMS.Mivora: TLS: not available on this system.")                        \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 11001\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 11002\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 11003\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 11004\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10061\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10091\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10092\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10024\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10036\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10037\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10039\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10041\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10043\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10044\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10046\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10047\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10048\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10049\015\012")                               \
  X(MIVORA_NOT_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10056\015\012")                               \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10004\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10009\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10013\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10014\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10022\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10035\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10038\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10040\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10042\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10045\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10050\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10051\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10052\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10053\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10054\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10055\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10057\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10058\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10059\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10060\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10062\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10063\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10064\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10065\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_PREFIX, "regSMS.Mivora: Socket Error # 10093\015\012")                             \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_REST, "regSMS.Mivora: Socket Error # ")                                            \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_REST, "regSMS.Mivora: ")                                                           \
  X(MIVORA_MAYBE_SENT, MIVORA_MATCH_REST, "Mivora.dll erro: ")
/* END generated */
/* clang-format on */

/* The index of the first row of MIVORA_OUTCOME_RULES that text matches, its class in
 * *outcome; -1 (and MIVORA_MAYBE_SENT) when none does. */
static inline int mivora_outcome_row(const mivora_char* text, mivora_outcome* outcome) {
#define MIVORA_OUTCOME_ROW(row_outcome, row_match, row_text) {row_outcome, row_match, row_text},
  static const struct {
    mivora_outcome outcome;
    int match;
    const char* text;
  } rows[] = {MIVORA_OUTCOME_RULES(MIVORA_OUTCOME_ROW)};
#undef MIVORA_OUTCOME_ROW
  int row;
  *outcome = MIVORA_MAYBE_SENT;
  if (text == NULL) return -1;
  for (row = 0; row < (int)(sizeof rows / sizeof rows[0]); ++row) {
    const char* rule = rows[row].text;
    size_t i = 0;
    while (rule[i] != 0 && text[i] == (unsigned char)rule[i]) ++i;
    if (rule[i] == 0 && (rows[row].match != MIVORA_MATCH_EXACT || text[i] == 0)) {
      *outcome = rows[row].outcome;
      return row;
    }
  }
  return -1;
}

/* result and retorno as SendSMS left them. */
static inline mivora_outcome mivora_outcome_of(int32_t result, const mivora_char* retorno) {
  mivora_outcome outcome;
  if (result == 1) return MIVORA_ACCEPTED;
  mivora_outcome_row(retorno, &outcome);
  return outcome;
}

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
