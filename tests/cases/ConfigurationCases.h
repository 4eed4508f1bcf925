#pragma once
// Mivora.ini files and what the send makes of them: the one table that LeConfiguracao
// runs on its own (unit/ConfigurationTest.cpp) and that the real DLL runs under Wine
// (integration/wine/ConfigurationTest.cpp). A row either fails with its message
// (the record's ComErro set; through the DLL, the outcome) or lets the call through
// with the account values it names (through the DLL, on to the gateway exchange).
#include <optional>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"

namespace cases {

struct AccountValues {
  std::u16string login, senha, from;
};

struct ConfigurationCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no Mivora.ini at all
  std::u16string failure;           // empty: the configuration lets the call through
  AccountValues values;             // what reaches the record when it does
};

inline std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += {c, '\0'};
  return bytes;
}

inline const std::vector<ConfigurationCase>& ConfigurationCases() {
  using fixtures::Account;
  using fixtures::kInvalidParameters;
  using fixtures::kNoIniFile;
  using fixtures::kWrongIniType;
  static const std::string letters3000 = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
  static const std::u16string first2047(letters3000.begin(), letters3000.begin() + 2047);
  const AccountValues usual{u"usuario", u"segredo", u"Loja"};
  static const std::vector<ConfigurationCase> cases = {
      {"no file", std::nullopt, kNoIniFile, {}},
      {"without [GERAL]", "[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n", kInvalidParameters, {}},
      {"without TIPO", "[GERAL]\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n", kInvalidParameters, {}},
      {"without LOGIN", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nSENHA=s\r\nFROM=f\r\n", kInvalidParameters, {}},
      {"without SENHA", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nFROM=f\r\n", kInvalidParameters, {}},
      {"without FROM", "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\n", kInvalidParameters, {}},
      {"SENHA without \"=\"",
       "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA\r\nFROM=f\r\n",
       kInvalidParameters,
       {}},
      {"keys in the wrong section",
       "[GERAL]\r\nTIPO=TALVIREN\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n",
       kInvalidParameters,
       {}},
      {"empty file", "", kInvalidParameters, {}},
      {"only a byte-order mark", "\xEF\xBB\xBF", kInvalidParameters, {}},
      {"type in lower case", Account("talviren", "u", "s", "f"), kWrongIniType, {}},
      {"another type", Account("TALVIREN2", "u", "s", "f"), kWrongIniType, {}},
      {"a missing key is found before a wrong type",
       "[GERAL]\r\nTIPO=x\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\n",
       kInvalidParameters,
       {}},
      {"two missing keys are found before a wrong type",
       "[GERAL]\r\nTIPO=talviren\r\n[LOGIN]\r\nLOGIN=u\r\n",
       kInvalidParameters,
       {}},
      {"plain", Account("TALVIREN", "usuario", "segredo", "Loja"), {}, usual},
      {"UTF-16 file", Utf16Le(Account("TALVIREN", "usuario", "segredo", "Loja")), {}, usual},
      {"type inside blanks and tabs", Account(" \t TALVIREN \t", "usuario", "segredo", "Loja"), {}, usual},
      {"empty SENHA", Account("TALVIREN", "usuario", "", "Loja"), {}, {u"usuario", u"", u"Loja"}},
      // The reader keeps what is inside quotes; the type test trims it, the account values stay as read.
      {"type inside quoted blanks and tabs", Account("\"\t TALVIREN \"", "usuario", "segredo", "Loja"), {}, usual},
      {"quoted blanks",
       Account("\"\t TALVIREN \x01\"", "\" usu\xC3\xA1rio \"", "' a b '", "\"\""),
       {},
       {u" usuário ", u" a b ", u""}},
      {"values that contain erro", Account("TALVIREN", "ferro", "erro", "Terror"), {}, {u"ferro", u"erro", u"Terror"}},
      {"password containing erro",
       Account("TALVIREN", "usuario", "ferro123", "Loja"),
       {},
       {u"usuario", u"ferro123", u"Loja"}},
      {"a value equal to erro",
       Account("TALVIREN", "usuario", "segredo", "erro"),
       {},
       {u"usuario", u"segredo", u"erro"}},
      {"erro across two values", Account("TALVIREN", "usuer", "rota", "f"), {}, {u"usuer", u"rota", u"f"}},
      {"names in any letter case",
       "[geral]\ntipo=TALVIREN\n[Login]\nlogin=u\nSenha=s\nfrom=f\n",
       {},
       {u"u", u"s", u"f"}},
      {"a value of 3000 units is cut to 2047",
       Account("TALVIREN", letters3000, "segredo", "Loja"),
       {},
       {first2047, u"segredo", u"Loja"}},
  };
  return cases;
}

}  // namespace cases
