// Drives a few hundred complete SendSMS calls through libMivora.so, the way a
// host does, so that memcheck sees every path of the call: the checks, the
// configuration cases and the gateway exchange. Exits non-zero when an outcome
// is not the expected one; memcheck adds its own exit code for errors and leaks.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mivora.h"

namespace {

struct Case {
  const char* name;
  const char* ini;  // nullptr: no Mivora.ini in the working directory
  std::u16string number;
  std::u16string message;
  std::int32_t result;
  std::u16string textStart;
};

constexpr const char* kGoodIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=conta\r\nSENHA=s3nha\r\nFROM=Loja\r\n";

const Case kCases[] = {
    {"short number", kGoodIni, u"12345", u"oi", 0, u"Número do celular inválido."},
    {"long message", kGoodIni, u"1198765432", std::u16string(161, u'a'), 0,
     u"Mensagem extensa. Máximo de 160 caracteres."},
    {"no ini", nullptr, u"1198765432", u"oi", 0, u"Arquivo Mivora.ini não existe."},
    {"missing keys", "[GERAL]\r\nTIPO=TALVIREN\r\n", u"1198765432", u"oi", 0,
     u"Erro no Mivora.ini. Parâmetros inválidos."},
    {"wrong type", "[GERAL]\r\nTIPO=OUTRO\r\n[LOGIN]\r\nLOGIN=a\r\nSENHA=b\r\nFROM=c\r\n", u"1198765432", u"oi", 0,
     u"Tipo de arquivo INI inválido."},
    {"exchange", kGoodIni, u"1198765432", u"Olá mundo & até #já", 0, u"regSMS.Mivora: "},
};

std::u16string TextOf(const mivora_char* text) {
  return text == nullptr ? std::u16string() : std::u16string(text, static_cast<std::size_t>(mivora_text_length(text)));
}

void WriteIni(const char* content) {
  std::filesystem::remove("Mivora.ini");
  if (content == nullptr) return;
  std::ofstream("Mivora.ini", std::ios::binary) << content;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 300;
  char pattern[] = "/tmp/mivora-memcheck-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 2;

  mivora_char* retorno = nullptr;  // reused across calls: the library releases what it handed out
  int failures = 0;
  for (int i = 0; i < calls; ++i) {
    const Case& c = kCases[static_cast<std::size_t>(i) % std::size(kCases)];
    WriteIni(c.ini);
    mivora_char* number = mivora_make_text(c.number.data(), static_cast<std::int32_t>(c.number.size()));
    mivora_char* text = mivora_make_text(c.message.data(), static_cast<std::int32_t>(c.message.size()));
    const std::int32_t result = SendSMS(number, text, &retorno);
    const std::u16string outcome = TextOf(retorno);
    if (result != c.result || !outcome.starts_with(c.textStart) || mivora_header_of(number)->ref_count != 1 ||
        mivora_header_of(text)->ref_count != 1) {
      std::fprintf(stderr, "call %d (%s): unexpected result %d\n", i, c.name, static_cast<int>(result));
      ++failures;
    }
    mivora_free_text(number);
    mivora_free_text(text);
  }
  WriteIni(nullptr);
  std::filesystem::remove(pattern);
  std::printf("%d calls, %d unexpected outcomes\n", calls, failures);
  return failures == 0 ? 0 : 1;
}
