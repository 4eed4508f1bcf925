#include "gateway/Configuration.h"

#include "gateway/BuiltInEndpoint.h"
#include "gateway/IniFile.h"
#include "platform/FileSystem.h"
#include "text/Text.h"

namespace gateway {
namespace {

constexpr std::string_view kFileName = "Mivora.ini";
constexpr std::u16string_view kExpectedType = u"TALVIREN";

// Ends the send with the reason in the outcome slot.
bool Refuse(regSMS& registro, std::u16string& retorno, std::u16string_view reason) {
  registro.ComErro = true;
  retorno = reason;
  return false;
}

// The value moved out (the optional stays engaged), or the empty text.
std::u16string ValueOrEmpty(std::optional<std::u16string>& value) {
  return value ? std::move(*value) : std::u16string();
}

}  // namespace

ConfigurationFile ReadConfigurationFile() {
  ConfigurationFile file;
  file.present = platform::FileExistsInWorkingDirectory(kFileName);
  if (!file.present) return file;
  // A file that is present but cannot be opened (held locked) has no keys, as for the Windows reader.
  const IniFile ini = IniFile::Parse(platform::ReadFileInWorkingDirectory(kFileName).value_or(std::string()));
  file.tipo = ini.Value(u"GERAL", u"TIPO");
  file.login = ini.Value(u"LOGIN", u"LOGIN");
  file.senha = ini.Value(u"LOGIN", u"SENHA");
  file.from = ini.Value(u"LOGIN", u"FROM");
  file.connection.server = ini.Value(kConnectionSection, kServerKey);
  file.connection.connectTimeout = ini.Value(kConnectionSection, kConnectTimeoutKey);
  file.connection.readTimeout = ini.Value(kConnectionSection, kReadTimeoutKey);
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

bool LeConfiguracao(regSMS& registro, std::u16string& retorno) {
  registro.ComErro = false;
  ConfigurationFile file = ReadConfigurationFile();
  registro.Login = ValueOrEmpty(file.login);
  registro.Senha = ValueOrEmpty(file.senha);
  registro.From = ValueOrEmpty(file.from);
  ConnectionSettings settings;
  if (const std::optional<std::u16string> problem = ConfigurationProblem(file, GatewayEndpoint(), settings)) {
    return Refuse(registro, retorno, *problem);
  }
  registro.Gateway = std::move(settings.endpoint);
  return true;
}

}  // namespace gateway
