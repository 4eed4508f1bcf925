#pragma once
// The optional section [CONEXAO] of Mivora.ini: another gateway (SERVIDOR=host,
// host:port, http://host[:port] or https://host[:port]) and other waits (TIMEOUT_CONEXAO and
// TIMEOUT_RESPOSTA, in milliseconds). A key that is missing keeps the value built
// into the library; a key that is present must hold a valid value.
#include <optional>
#include <string>
#include <string_view>

#include "gateway/IniFile.h"
#include "http/Endpoint.h"

namespace gateway {

inline constexpr std::u16string_view kConnectionSection = u"CONEXAO";
inline constexpr std::u16string_view kServerKey = u"SERVIDOR";
inline constexpr std::u16string_view kConnectTimeoutKey = u"TIMEOUT_CONEXAO";
inline constexpr std::u16string_view kReadTimeoutKey = u"TIMEOUT_RESPOSTA";

// The longest wait a timeout key accepts: ten minutes.
inline constexpr unsigned kLongestTimeoutMs = 600000;

// SERVIDOR as written: the scheme is optional and case-insensitive, the host an
// IPv4 address or a name (letters, digits, "-" and "."), the port 1 to 65535 and
// the scheme's own when absent. Nothing may follow: no path, query or fragment.
struct ServerAddress {
  http::Scheme scheme;
  std::string host;  // ASCII: only such units pass
  unsigned short port;
};
std::optional<ServerAddress> ParseServerAddress(std::u16string_view text);

// A timeout in milliseconds: decimal digits only, 1 to kLongestTimeoutMs.
std::optional<unsigned> ParseTimeoutMs(std::u16string_view text);

// The three keys as the file holds them (nullopt: missing).
struct ConnectionKeys {
  std::optional<IniValue> server;
  std::optional<IniValue> connectTimeout;
  std::optional<IniValue> readTimeout;
};

// Where each part of the effective endpoint comes from.
enum class Origin { kBuiltIn, kIniFile };

struct ConnectionSettings {
  http::Endpoint endpoint{};
  Origin server = Origin::kBuiltIn;  // host, port and scheme together
  Origin connectTimeout = Origin::kBuiltIn;
  Origin readTimeout = Origin::kBuiltIn;
};

// Each key of [CONEXAO]: where the read puts it, how a valid value changes the
// settings (false: the value is not valid), and what a valid one looks like, for
// sendsms --check. A new key is a row here, its member above and its Apply function.
struct ConnectionKey {
  std::u16string_view name;
  std::optional<IniValue> ConnectionKeys::*value;
  bool (*apply)(std::u16string_view value, ConnectionSettings& settings);
  std::u16string_view accepted;
};
bool ApplyServer(std::u16string_view value, ConnectionSettings& settings);
bool ApplyConnectTimeout(std::u16string_view value, ConnectionSettings& settings);
bool ApplyReadTimeout(std::u16string_view value, ConnectionSettings& settings);
inline constexpr ConnectionKey kConnectionKeys[] = {
    {kServerKey, &ConnectionKeys::server, ApplyServer,
     u"host, host:port, http://host[:port] or https://host[:port], with no path"},
    {kConnectTimeoutKey, &ConnectionKeys::connectTimeout, ApplyConnectTimeout,
     u"a number of milliseconds from 1 to 600000"},
    {kReadTimeoutKey, &ConnectionKeys::readTimeout, ApplyReadTimeout, u"a number of milliseconds from 1 to 600000"},
};

// builtIn with every key present put in its place. On a value that is not valid,
// nullopt and the key's name in invalidKey.
std::optional<ConnectionSettings> ApplyConnectionKeys(const http::Endpoint& builtIn, const ConnectionKeys& keys,
                                                      std::u16string_view& invalidKey);

// "Erro no Mivora.ini. Valor inválido em [CONEXAO] KEY."
std::u16string InvalidValueText(std::u16string_view key);

}  // namespace gateway
