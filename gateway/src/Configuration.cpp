#include "gateway/Configuration.h"

#include <optional>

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

bool LeConfiguracao(regSMS& registro, std::u16string& retorno) {
  registro.ComErro = false;
  if (!platform::FileExistsInWorkingDirectory(kFileName)) {
    return Refuse(registro, retorno, u"Arquivo Mivora.ini não existe.");
  }
  // A file that is present but cannot be opened (held locked) has no keys, as for the Windows reader.
  const IniFile ini = IniFile::Parse(platform::ReadFileInWorkingDirectory(kFileName).value_or(std::string()));
  const std::optional<std::u16string> tipo = ini.Value(u"GERAL", u"TIPO");
  std::optional<std::u16string> login = ini.Value(u"LOGIN", u"LOGIN");
  std::optional<std::u16string> senha = ini.Value(u"LOGIN", u"SENHA");
  std::optional<std::u16string> from = ini.Value(u"LOGIN", u"FROM");
  registro.Login = ValueOrEmpty(login);
  registro.Senha = ValueOrEmpty(senha);
  registro.From = ValueOrEmpty(from);
  // Only a missing section or key is an error: a value is used as it stands, whatever letters it holds.
  if (!tipo || !login || !senha || !from) {
    return Refuse(registro, retorno, u"Erro no Mivora.ini. Parâmetros inválidos.");
  }
  if (text::Trim(*tipo) != kExpectedType) return Refuse(registro, retorno, u"Tipo de arquivo INI inválido.");
  return true;
}

}  // namespace gateway
