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
struct ConfigurationFile {
  // Provided, so that only each value's "missing" mark is written: the implicit one
  // has GCC clear the whole of every value's inline storage.
  ConfigurationFile() {}

  bool present = false;
  std::optional<IniValue> tipo;   // [GERAL] TIPO
  std::optional<IniValue> login;  // [LOGIN] LOGIN
  std::optional<IniValue> senha;  // [LOGIN] SENHA
  std::optional<IniValue> from;   // [LOGIN] FROM
  ConnectionKeys connection;      // [CONEXAO]
};
ConfigurationFile ReadConfigurationFile();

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
