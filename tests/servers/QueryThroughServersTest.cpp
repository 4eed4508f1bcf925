// Every character in every value of the query, sent by the library as it is
// shipped, through nginx to a PHP script that answers what PHP decoded: each value
// must arrive exactly as the host wrote it.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "harness/native/NativeHarness.h"
#include "servers/NginxPhpGateway.h"
#include "text/Charsets.h"

namespace {

// Each decoded name and value as hex, in the order PHP parsed them; a value that is
// no string (a name with "[]") shows as "array".
constexpr std::string_view kEchoScript = R"(<?php
header('Content-Type: text/plain; charset=utf-8');
$pairs = [];
foreach ($_GET as $name => $value) $pairs[] = bin2hex((string)$name) . '=' . (is_string($value) ? bin2hex($value) : 'array');
echo implode(' ', $pairs);
)";

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) hex += {kDigits[byte >> 4], kDigits[byte & 0x0F]};
  return hex;
}

struct Values {
  std::string login, senha, from;
  std::u16string number, message;
};

// What the script answers when the five values arrive as written.
std::string Echoed(const Values& v) {
  const std::string pairs[][2] = {{"usuario", v.login},
                                  {"senha", v.senha},
                                  {"de", v.from},
                                  {"para", text::EncodeUtf8(v.number)},
                                  {"texto", text::EncodeUtf8(v.message)}};
  std::string echoed;
  for (const auto& [name, value] : pairs) echoed += (echoed.empty() ? "" : " ") + Hex(name) + "=" + Hex(value);
  return echoed;
}

TEST(QueryThroughNginxAndPhp, EveryCharacterInEveryValueArrivesAsWritten) {
  native_host::ScopedWorkDir work;
  const servers::NginxPhpGateway gateway(MIVORA_GATEWAY_PORT, kEchoScript);
  mivora_char* retorno = nullptr;
  // A host text ends where its length says: a 0 unit inside it is sent too. Mivora.ini
  // holds no line break, so the controls go only into the number and the message.
  for (int code = 0; code < 128; ++code) {
    const char c = static_cast<char>(code);
    const bool printable = code >= 32 && code < 127;
    const std::string inner = printable ? "a" + std::string(1, c) + "b" : "ab";
    const Values values{inner, inner, inner, u"11" + std::u16string(1, c) + u"9998888",
                        u"a" + std::u16string(1, c) + u"b"};
    SCOPED_TRACE("character " + std::to_string(code));
    std::ofstream("Mivora.ini", std::ios::binary | std::ios::trunc)
        << fixtures::Account("TALVIREN", values.login, values.senha, values.from);
    bool sound = true;
    const cases::Outcome outcome =
        native_host::CallSendSMS(mivora::HostText(values.number), values.message, &retorno, sound);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(text::EncodeUtf8(outcome.text), Echoed(values));
  }
  mivora_release_outcome(&retorno);
}

}  // namespace
