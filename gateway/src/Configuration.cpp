#include "gateway/Configuration.h"

#include <array>
#include <iterator>
#include <optional>
#include <string_view>

#include "ConfigurationKeys.h"
#include "gateway/BuiltInEndpoint.h"
#include "gateway/IniFile.h"
#include "platform/FileSystem.h"
#include "text/Text.h"

namespace gateway {
namespace {

constexpr std::u16string_view kExpectedType = u"TALVIREN";

// Ends the send with the reason in the outcome slot.
bool Refuse(regSMS& record, std::u16string& retorno, std::u16string_view reason) {
  record.ComErro = true;
  retorno = reason;
  return false;
}

// The value, or the empty text.
std::u16string_view ValueOrEmpty(const std::optional<IniValue>& value) {
  return value ? value->view() : std::u16string_view();
}

}  // namespace

ConfigurationFile ReadConfigurationFile() {
  ConfigurationFile file;
  // One open serves the presence test and the read.
  const platform::WorkingDirectoryFile read(kFileName, kMaxIniFileBytes);
  file.present = read.present();
  if (!file.present) return file;
  // A file that is present but cannot be read (held locked) has no keys, as for the Windows reader.
  // A longer file is read as far as the limit, up to the last line that ends within it.
  const std::string_view bytes = read.content();
  std::optional<IniValue>* const values[] = {&file.tipo,
                                             &file.login,
                                             &file.senha,
                                             &file.from,
                                             &file.connection.server,
                                             &file.connection.connectTimeout,
                                             &file.connection.readTimeout};
  static_assert(std::size(values) == std::size(kWanted));
  ReadIniValues(read.truncated() ? IniWholeLines(bytes) : bytes, kLookup, values);
  return file;
}

std::optional<std::u16string> ConfigurationProblem(const ConfigurationFile& file, const http::Endpoint& builtIn,
                                                   ConnectionSettings& settings) {
  if (!file.present) return u"Arquivo Mivora.ini não existe.";
  // Only a missing section or key is an error: a value is used as it stands, whatever letters it holds.
  if (!file.tipo || !file.login || !file.senha || !file.from) return u"Erro no Mivora.ini. Parâmetros inválidos.";
  if (text::Trim(*file.tipo) != kExpectedType) return u"Tipo de arquivo INI inválido.";
  // [CONEXAO] last: an account that is wrong is reported as it always was.
  std::u16string_view invalidKey;
  std::optional<ConnectionSettings> applied = ApplyConnectionKeys(builtIn, file.connection, invalidKey);
  if (!applied) return InvalidValueText(invalidKey);
  settings = std::move(*applied);
  return std::nullopt;
}

bool LeConfiguracao(regSMS& record, std::u16string& retorno) {
  record.ComErro = false;
  ConfigurationFile file = ReadConfigurationFile();
  record.Login = ValueOrEmpty(file.login);
  record.Senha = ValueOrEmpty(file.senha);
  record.From = ValueOrEmpty(file.from);
  ConnectionSettings settings;
  if (const std::optional<std::u16string> problem = ConfigurationProblem(file, GatewayEndpoint(), settings)) {
    return Refuse(record, retorno, *problem);
  }
  record.Gateway = std::move(settings.endpoint);
  return true;
}

}  // namespace gateway
