#pragma once
// Reads the account, and the gateway when [CONEXAO] names one, from "Mivora.ini"
// in the current working directory into the record. Returns false when the
// configuration ended the send: ComErro is then set and the reason is in the
// outcome slot. Failures of the reading itself propagate.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/ConnectionSettings.h"
#include "gateway/IniFile.h"
#include "gateway/regSMS.h"

namespace gateway {

// Every key the library reads, as the file holds it at this moment (nullopt:
// missing). Nothing is read when the file is not there.
struct ConfigurationFile : ConnectionKeys {  // [CONEXAO]
  bool present = false;
  std::optional<IniValue> tipo;   // [GERAL] TIPO
  std::optional<IniValue> login;  // [LOGIN] LOGIN
  std::optional<IniValue> senha;  // [LOGIN] SENHA
  std::optional<IniValue> from;   // [LOGIN] FROM
};
ConfigurationFile ReadConfigurationFile();

// One key of Mivora.ini: where the read puts it, and whether the send needs it
// ("Erro no Mivora.ini. Parâmetros inválidos." when a required one is missing).
// sendsms --check shows each key's value unless it is secret, and for a missing
// required key advises the line KEY=sample.
struct ConfigurationKey {
  std::u16string_view section;
  std::u16string_view key;
  std::optional<IniValue> ConfigurationFile::*value;
  bool required;
  bool secret;
  std::u16string_view sample;
};

// Every key the library reads: a new key is a row here, its member above and its use
// ([CONEXAO] keys: a row of kConnectionKeys too).
inline constexpr ConfigurationKey kConfigurationKeys[] = {
    {u"GERAL", u"TIPO", &ConfigurationFile::tipo, true, false, u"TALVIREN"},
    {u"LOGIN", u"LOGIN", &ConfigurationFile::login, true, false, u"<your gateway user name>"},
    {u"LOGIN", u"SENHA", &ConfigurationFile::senha, true, true, u"<your gateway password>"},
    {u"LOGIN", u"FROM", &ConfigurationFile::from, true, false, u"<the sender name shown to the recipient>"},
    {kConnectionSection, kServerKey, &ConfigurationFile::server, false, false, u""},
    {kConnectionSection, kConnectTimeoutKey, &ConfigurationFile::connectTimeout, false, false, u""},
    {kConnectionSection, kReadTimeoutKey, &ConfigurationFile::readTimeout, false, false, u""},
};

// A key in one of the library's sections ([GERAL], [LOGIN], [CONEXAO]) that the
// library does not read: a misspelling, perhaps.
struct UnknownKey {
  std::u16string_view section;
  std::u16string key;  // as written
};
// Reads Mivora.ini once more, for diagnostics (sendsms --check); a send never does.
std::vector<UnknownKey> ReadUnknownKeys();
// The keys the library reads in one of its sections.
std::vector<std::u16string_view> KnownKeys(std::u16string_view section);

// The outcome text of the first reason the file cannot be used, in the order the
// send checks them; nullopt when it can, with the effective settings (builtIn
// changed by [CONEXAO]) filled in.
std::optional<std::u16string> ConfigurationProblem(const ConfigurationFile& file, const http::Endpoint& builtIn,
                                                   ConnectionSettings& settings);

bool LeConfiguracao(regSMS& record, std::u16string& retorno);

}  // namespace gateway
