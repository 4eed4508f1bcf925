// Drives a few hundred complete SendSMS calls through libMivora.so, the way a
// host does, so that memcheck sees every path of the call: the checks, the
// configuration cases and the exchange with the in-process fake gateway, replies
// good and bad. With "release" after the count, every call starts from an empty
// Retorno and the outcome is released once read (mivora_release_outcome), so
// memcheck sees the library free released texts on later calls. Exits non-zero when an outcome is not the expected one;
// memcheck adds its own exit code for errors and leaks.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fake_gateway/FakeGateway.h"
#include "fixtures/Fixtures.h"
#include "http/Limits.h"
#include "mivora.h"

namespace {

using fake_gateway::Script;

struct Case {
  const char* name;
  const char* ini;  // nullptr: no Mivora.ini in the working directory
  std::u16string number;
  std::u16string message;
  std::optional<Script> reply;  // what the gateway does, for calls that reach it
  std::int32_t result;
  std::u16string textStart;
};

constexpr const char* kGoodIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=conta\r\nSENHA=s3nha\r\nFROM=Loja\r\n";
const std::string kOk = "HTTP/1.1 200 OK\r\n";

const Case kCases[] = {
    {"short number", kGoodIni, u"12345", u"oi", std::nullopt, 0, fixtures::kInvalidNumber},
    {"long message", kGoodIni, u"1198765432", std::u16string(161, u'a'), std::nullopt, 0, fixtures::kMessageTooLong},
    {"no ini", nullptr, u"1198765432", u"oi", std::nullopt, 0, fixtures::kNoIniFile},
    {"missing keys", "[GERAL]\r\nTIPO=TALVIREN\r\n", u"1198765432", u"oi", std::nullopt, 0,
     u"Erro no Mivora.ini. Parâmetros inválidos."},
    {"wrong type", "[GERAL]\r\nTIPO=OUTRO\r\n[LOGIN]\r\nLOGIN=a\r\nSENHA=b\r\nFROM=c\r\n", u"1198765432", u"oi",
     std::nullopt, 0, fixtures::kWrongIniType},
    {"accepted", kGoodIni, u"1198765432", u"Olá mundo & até #já", Script().Echo(), 1,
     u"usuario=conta&senha=s3nha&de=Loja&para=1198765432&texto=Ola+mundo+%26+ate+%23ja"},
    {"refused -3", kGoodIni, u"1198765432", u"", Script::Http("200 OK", "-3"), 0, u"Texto da mensagem está vazio."},
    {"chunked utf-8", kGoodIni, u"1198765432", u"oi",
     Script::Reply(kOk + "Transfer-Encoding: chunked\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                         "4\r\nOl\xC3\xA1\r\n0\r\n\r\n"),
     1, u"Olá"},
    {"status failure", kGoodIni, u"1198765432", u"oi", Script::Http("404 Not Found", "<html/>"), 0,
     u"regSMS.Mivora: HTTP/1.1 404 Not Found"},
    {"reset", kGoodIni, u"1198765432", u"oi", Script().Send(kOk + "Content-Length: 9\r\n\r\n123").Reset(), 0,
     u"regSMS.Mivora: "},
    {"over-long line", kGoodIni, u"1198765432", u"oi",
     Script::Reply("HTTP/1.1 200 " + std::string(http::kMaxLineLength + 3616, 'x')), 0,
     fixtures::Failed(fixtures::kMaxLineLength)},
};

std::u16string TextOf(const mivora_char* text) {
  return text == nullptr ? std::u16string() : std::u16string(text, static_cast<std::size_t>(mivora_text_length(text)));
}

void WriteIni(const char* content, const std::string& server) {
  std::filesystem::remove("Mivora.ini");
  if (content == nullptr) return;
  std::ofstream("Mivora.ini", std::ios::binary) << fixtures::ForGateway(content, server);
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 300;
  const bool releaseEach = argc > 2 && std::string(argv[2]) == "release";
  char pattern[] = "/tmp/mivora-memcheck-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 2;

  int failures = 0;
  {
    fake_gateway::FakeGateway gateway(0);
    mivora_char* retorno = nullptr;  // reused across calls: the library releases what it handed out
    for (int i = 0; i < calls; ++i) {
      const Case& c = kCases[static_cast<std::size_t>(i) % std::size(kCases)];
      WriteIni(c.ini, gateway.Server());
      gateway.Clear();
      if (c.reply) gateway.Push(*c.reply);
      mivora_char* number = mivora_make_text(c.number.data(), static_cast<std::int32_t>(c.number.size()));
      mivora_char* text = mivora_make_text(c.message.data(), static_cast<std::int32_t>(c.message.size()));
      const std::int32_t result = SendSMS(number, text, &retorno);
      const std::u16string outcome = TextOf(retorno);
      if (releaseEach) mivora_release_outcome(&retorno);
      if (result != c.result || !outcome.starts_with(c.textStart) || mivora_header_of(number)->ref_count != 1 ||
          mivora_header_of(text)->ref_count != 1 || gateway.Requests().size() != (c.reply ? 1u : 0u)) {
        std::fprintf(stderr, "call %d (%s): unexpected result %d\n", i, c.name, static_cast<int>(result));
        ++failures;
      }
      mivora_free_text(number);
      mivora_free_text(text);
    }
  }
  WriteIni(nullptr, {});
  std::filesystem::remove(pattern);
  std::printf("%d calls, %d unexpected outcomes\n", calls, failures);
  return failures == 0 ? 0 : 1;
}
