#include "gateway/Configuration.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

#include "gateway/BuiltInEndpoint.h"
#include "gateway/IniFile.h"
#include "platform/FileSystem.h"
#include "text/Text.h"

namespace gateway {
namespace {

constexpr std::string_view kFileName = "Mivora.ini";
constexpr std::u16string_view kExpectedType = u"TALVIREN";
constexpr std::size_t kKeyCount = std::size(kConfigurationKeys);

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

// A longer file is read as far as the limit, up to the last line that ends within it.
std::string_view WholeLinesOf(const platform::WorkingDirectoryFile& read) {
  return read.truncated() ? IniWholeLines(read.content()) : read.content();
}

}  // namespace

ConfigurationFile ReadConfigurationFile() {
  ConfigurationFile file;
  // One open serves the presence test and the read.
  const platform::WorkingDirectoryFile read(kFileName, kMaxIniFileBytes);
  file.present = read.present();
  if (!file.present) return file;
  // A file that is present but cannot be read (held locked) has no keys, as for the Windows reader.
  std::array<IniKey, kKeyCount> wanted;
  std::array<std::optional<IniValue>*, kKeyCount> values;
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    wanted[i] = {kConfigurationKeys[i].section, kConfigurationKeys[i].key};
    values[i] = &(file.*kConfigurationKeys[i].value);
  }
  ReadIniValues(WholeLinesOf(read), wanted, values);
  return file;
}

std::optional<std::u16string> ConfigurationProblem(const ConfigurationFile& file, const http::Endpoint& builtIn,
                                                   ConnectionSettings& settings) {
  if (!file.present) return u"Arquivo Mivora.ini não existe.";
  // Only a missing section or key is an error: a value is used as it stands, whatever letters it holds.
  for (const ConfigurationKey& key : kConfigurationKeys) {
    if (key.required && !(file.*key.value)) return u"Erro no Mivora.ini. Parâmetros inválidos.";
  }
  if (text::Trim(*file.tipo) != kExpectedType) return u"Tipo de arquivo INI inválido.";
  // [CONEXAO] last: an account that is wrong is reported as it always was.
  std::u16string_view invalidKey;
  std::optional<ConnectionSettings> applied = ApplyConnectionKeys(builtIn, file, invalidKey);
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

std::vector<UnknownKey> ReadUnknownKeys() {
  std::vector<UnknownKey> unknown;
  const platform::WorkingDirectoryFile read(kFileName, kMaxIniFileBytes);
  if (!read.present()) return unknown;
  std::vector<std::u16string_view> sections;
  for (const ConfigurationKey& key : kConfigurationKeys) {
    if (std::find(sections.begin(), sections.end(), key.section) == sections.end()) sections.push_back(key.section);
  }
  const std::string_view lines = WholeLinesOf(read);
  for (const std::u16string_view section : sections) {
    const std::vector<std::u16string_view> known = KnownKeys(section);
    for (std::u16string& key : ReadIniKeyNames(lines, section)) {
      const bool isKnown =
          std::any_of(known.begin(), known.end(), [&](std::u16string_view k) { return SameIniName(k, key); });
      if (!isKnown) unknown.push_back({section, std::move(key)});
    }
  }
  return unknown;
}

std::vector<std::u16string_view> KnownKeys(std::u16string_view section) {
  std::vector<std::u16string_view> keys;
  for (const ConfigurationKey& key : kConfigurationKeys) {
    if (key.section == section) keys.push_back(key.key);
  }
  return keys;
}

}  // namespace gateway
