#include "simulator/Scenarios.h"

namespace simulator {

const std::vector<Scenario>& Scenarios() {
  using Kind = Scenario::Kind;
  static const std::vector<Scenario> scenarios = {
      {"accept", "1190000000", Kind::Accept, "", "1, a message id (100001, 100002, ...)"},
      {"-1", "1190000001", Kind::Code, "-1", "0, \"Erro inesperado\" (a code the library does not know)"},
      {"-2", "1190000002", Kind::Code, "-2", "0, \"Formato de número móvel de destinatário inválido.\""},
      {"-3", "1190000003", Kind::Code, "-3", "0, \"Texto da mensagem está vazio.\""},
      {"-4", "1190000004", Kind::Code, "-4", "0, \"Número móvel inválido ou não suportado pelo sistema.\""},
      {"-5", "1190000005", Kind::Code, "-5", "0, \"Sistema indisponível tente novamente mais tarde.\""},
      {"-6", "1190000006", Kind::Code, "-6", "0, \"Erro inesperado\" (a code the library does not know)"},
      {"-7", "1190000007", Kind::Code, "-7", "0, \"Crédito insuficiente para realizar o envio.\""},
      {"-8", "1190000008", Kind::Code, "-8", "0, \"Usuário ou senha inválidos.\""},
      {"-9", "1190000009", Kind::Code, "-9", "0, \"Data ou hora de agendamento inválidos.\""},
      {"delay", "1190000010", Kind::Delay, "", "1, a message id, after the --delay wait"},
      {"silent", "1190000011", Kind::Silent, "", "0, \"regSMS.Mivora: Read timed out.\" (never answers)"},
      {"reset", "1190000012", Kind::Reset, "",
       "0, \"regSMS.Mivora: Socket Error # 10054\\r\\nConnection reset by peer.\""},
      {"cut-head", "1190000013", Kind::CutHead, "",
       "0, \"regSMS.Mivora: Connection Closed Gracefully.\" (closed inside the head)"},
      {"cut-body", "1190000014", Kind::CutBody, "",
       "0, \"regSMS.Mivora: Connection Closed Gracefully.\" (a message id, closed short of its Content-Length)"},
      {"http-500", "1190000015", Kind::Status, "HTTP/1.1 500 Internal Server Error",
       "0, \"regSMS.Mivora: HTTP/1.1 500 Internal Server Error\""},
      {"http-302", "1190000016", Kind::Status, "HTTP/1.1 302 Found", "0, \"regSMS.Mivora: HTTP/1.1 302 Found\""},
  };
  return scenarios;
}

const Scenario* ScenarioNamed(std::string_view name) {
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.name == name) return &scenario;
  }
  return nullptr;
}

const Scenario* ScenarioForNumber(std::string_view number) {
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.number == number) return &scenario;
  }
  return nullptr;
}

std::string ScenarioTable() {
  std::string table = "  number      scenario  SendSMS gives\n";
  for (const Scenario& scenario : Scenarios()) {
    std::string name(scenario.name);
    name.resize(10, ' ');
    table += "  " + std::string(scenario.number) + "  " + name + std::string(scenario.outcome) + "\n";
  }
  return table;
}

}  // namespace simulator
