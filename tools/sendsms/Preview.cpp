#include "sendsms/Preview.h"

#include <string>
#include <string_view>

#include "gateway/Configuration.h"
#include "gateway/RequestTarget.h"
#include "gateway/regSMS.h"
#include "http/RequestHead.h"
#include "sendsms/Host.h"
#include "sendsms/Usage.h"
#include "text/Charsets.h"

namespace sendsms {
namespace {

constexpr int kWouldSend = 0;
constexpr int kWouldNotSend = 1;
constexpr int kUsageError = 2;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the library writes upper-case digits only
}

// A query value as the gateway decodes it ("+" a space, %XX its byte). A control
// code stays escaped, so that the line shows it.
std::string Decoded(std::string_view value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const int byte =
        value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0
            ? HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2])
            : -1;
    if (value[i] == '+') {
      decoded += ' ';
    } else if (byte >= 0x20 && byte < 0x7F) {
      decoded += static_cast<char>(byte);
      i += 2;
    } else {
      decoded += value[i];
    }
  }
  return decoded;
}

// The head as the gateway receives it, one line per line, and the values it reads.
std::string Report(const gateway::regSMS& record, std::string target) {
  const http::Endpoint& gateway = record.Gateway;
  std::string report = "Gateway:  ";
  report += gateway.scheme == http::Scheme::kHttps ? "https://" : "http://";
  report += gateway.host + ":" + std::to_string(gateway.port);
  report += gateway.scheme == http::Scheme::kHttps ? " (the request goes inside TLS)\n\n" : "\n\n";
  const std::string query = target.substr(target.find('?') + 1);
  for (const char byte : http::BuildRequestHead(gateway.host, std::move(target))) {
    if (byte != '\r') report += byte;  // its lines as the console's lines
  }
  report += "The gateway reads:\n";
  for (std::size_t start = 0; start < query.size();) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string_view pair = std::string_view(query).substr(start, end - start);
    const std::size_t equals = pair.find('=');
    std::string name(pair.substr(0, equals));
    name += ":";
    while (name.size() < 10) name += ' ';
    report += "  " + name + "\"" + Decoded(pair.substr(equals + 1)) + "\"\n";
    start = end + 1;
  }
  return report;
}

}  // namespace

int RunPreview(const std::vector<std::u16string>& arguments) {
  if (arguments.size() != 3) {
    WriteError(UsageText());
    return kUsageError;
  }
  // The steps of SendSMS up to the request, by the library's own code.
  gateway::regSMS record;
  std::u16string retorno;
  if (!record.ValidaTelefone(arguments[1], retorno) || !record.ValidaMensagem(arguments[2], retorno) ||
      !gateway::LeConfiguracao(record, retorno)) {
    WriteOut(u"SendSMS answers: \"" + retorno + u"\"\nNothing would be sent.\n");
    return kWouldNotSend;
  }
  if (!record.Senha.view().empty()) record.Senha = u"***";
  WriteOut(u"Nothing is sent: this is the request SendSMS would send now (the password shown as ***).\n" +
           text::DecodeLatin1(Report(record, gateway::BuildRequestTarget(record))));
  return kWouldSend;
}

}  // namespace sendsms
