/* send_sms: one SMS through Mivora.dll from C, linked against the library.
 *
 *   send_sms [--repeat N] NUMBER [MESSAGE]    (ASCII arguments, or UTF-8 on Linux)
 *
 * --repeat sends N times, as a program sending in a loop does, and prints the last
 * outcome; its memory stays flat however many calls it makes. Without MESSAGE it
 * sends a greeting of its own.
 *
 * Every text passed to SendSMS carries the host-string header in front of it. The
 * arguments go in as 8-bit host strings in their code page, made at run time; the
 * library turns them into UTF-16 itself. The greeting is a constant made at compile
 * time from a u"" literal (MIVORA_CONSTANT_TEXT): never pass a bare literal, which
 * has no header. The outcome comes back as UTF-16 in Retorno, owned by
 * the library: it is read here, never freed, and given back with
 * mivora_release_outcome (in a loop, memory then stays flat).
 *
 * A host that loads the DLL only while it sends copies the outcome before it
 * unloads the library and empties Retorno right after, since unloading frees it:
 *
 *   HMODULE dll = LoadLibraryW(L"Mivora.dll");
 *   mivora_send_fn send = (mivora_send_fn)(void*)GetProcAddress(dll, "SendSMS");
 *   int32_t sent = send(number, message, &retorno);
 *   copy = copy_of(retorno, mivora_text_length(retorno));   (the host's own copy)
 *   FreeLibrary(dll);
 *   retorno = NULL;   (it pointed into the library's freed memory)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mivora.h"

#if defined(_WIN32)
#define ARGUMENT_CODE_PAGE 0 /* the system's ANSI code page, as the C runtime delivers argv */
#else
#define ARGUMENT_CODE_PAGE 65001 /* UTF-8 */
#endif

/* The message when none is given: count -1, in read-only memory, nothing to free. */
MIVORA_CONSTANT_TEXT(greeting, u"Ol\u00E1! Primeiro SMS pelo Mivora.dll.");

/* Writes a UTF-16 text as UTF-8 (a lone surrogate becomes U+FFFD). */
static void put_utf8(const mivora_char* text, int32_t length) {
  int32_t i;
  for (i = 0; i < length; ++i) {
    unsigned long cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      putchar((int)cp);
    } else if (cp < 0x800) {
      putchar((int)(0xC0 | (cp >> 6)));
      putchar((int)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      putchar((int)(0xE0 | (cp >> 12)));
      putchar((int)(0x80 | ((cp >> 6) & 0x3F)));
      putchar((int)(0x80 | (cp & 0x3F)));
    } else {
      putchar((int)(0xF0 | (cp >> 18)));
      putchar((int)(0x80 | ((cp >> 12) & 0x3F)));
      putchar((int)(0x80 | ((cp >> 6) & 0x3F)));
      putchar((int)(0x80 | (cp & 0x3F)));
    }
  }
}

int main(int argc, char** argv) {
  mivora_char* number;
  mivora_char* message = NULL; /* made here from an argument, or the greeting */
  mivora_char* retorno = NULL; /* empty: the library replaces it with its outcome text */
  int32_t sent = 0;
  long times = 1;
  long i;
  char* end = NULL;

  if (argc >= 4 && strcmp(argv[1], "--repeat") == 0) {
    times = strtol(argv[2], &end, 10);
    if (*end != '\0' || times < 1) times = 0;
    argv += 2;
    argc -= 2;
  }
  if ((argc != 2 && argc != 3) || times < 1) {
    fputs("usage: send_sms [--repeat N] NUMBER [MESSAGE]\n", stderr);
    return 2;
  }
  number = mivora_make_text8(argv[1], (int32_t)strlen(argv[1]), ARGUMENT_CODE_PAGE);
  if (argc == 3) message = mivora_make_text8(argv[2], (int32_t)strlen(argv[2]), ARGUMENT_CODE_PAGE);
  for (i = 0; i < times; ++i) {
    /* retorno goes back in: the library frees the text it held and puts the new one there */
    sent = SendSMS(number, message != NULL ? message : greeting, &retorno);
  }
  mivora_free_text(number);  /* ours: the library gave its references back */
  mivora_free_text(message); /* NULL when the greeting went: a constant is never freed */

  put_utf8(retorno, mivora_text_length(retorno)); /* the library's: read, never freed */
  putchar('\n');
  mivora_release_outcome(&retorno); /* given back; the library frees it on a later call */
  return sent == 1 ? 0 : 1;
}
