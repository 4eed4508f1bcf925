#include "gateway/Configuration.h"

#include <optional>
#include <string_view>
#include <vector>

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

}  // namespace

bool LeConfiguracao(regSMS& registro, std::u16string& retorno) {
  registro.ComErro = false;
  // One open serves the presence test and the read.
  const platform::WorkingDirectoryFile file = platform::ReadWorkingDirectoryFile(kFileName, kMaxIniFileBytes);
  if (!file.present) return Refuse(registro, retorno, u"Arquivo Mivora.ini não existe.");
  // A file that is present but cannot be read (held locked) has no keys, as for the Windows reader.
  // A longer file is read as far as the limit, up to the last line that ends within it.
  const std::string_view bytes = file.content ? std::string_view(*file.content) : std::string_view();
  constexpr IniKey kWanted[] = {{u"GERAL", u"TIPO"}, {u"LOGIN", u"LOGIN"}, {u"LOGIN", u"SENHA"}, {u"LOGIN", u"FROM"}};
  const std::vector<std::optional<std::u16string>> values =
      ReadIniValues(file.truncated ? IniWholeLines(bytes) : bytes, kWanted);
  const std::optional<std::u16string>& tipo = values[0];
  const std::optional<std::u16string>& login = values[1];
  const std::optional<std::u16string>& senha = values[2];
  const std::optional<std::u16string>& from = values[3];
  registro.Login = login.value_or(u"");
  registro.Senha = senha.value_or(u"");
  registro.From = from.value_or(u"");
  // Only a missing section or key is an error: a value is used as it stands, whatever letters it holds.
  if (!tipo || !login || !senha || !from) {
    return Refuse(registro, retorno, u"Erro no Mivora.ini. Parâmetros inválidos.");
  }
  if (text::Trim(*tipo) != kExpectedType) return Refuse(registro, retorno, u"Tipo de arquivo INI inválido.");
  return true;
}

}  // namespace gateway
