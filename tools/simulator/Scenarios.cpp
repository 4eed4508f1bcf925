/*
 * Holds the fixed table of scenarios and the ways to reach it: by name for the command line, by
 * destination number for a request, and as text for --help. All three go through Scenarios(), so a
 * new row becomes selectable and documented at once. The lookups return pointers into the table,
 * which callers keep, so it must not change after it is built.
 */
#include "simulator/Scenarios.h"

#include <algorithm>

namespace simulator {
namespace {

// The head of a 200 reply with a Content-Length body, as the gateway sends it.
#define MIVORA_REPLY_HEAD(charset, length)                                                      \
  "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=" charset "\r\nContent-Length: " length \
  "\r\nConnection: close\r\n\r\n"

}  // namespace

// The table is built on the first call, which C++ makes safe across threads, and lives until the
// program ends. The const vector never reallocates, so pointers to its rows stay valid.
const std::vector<Scenario>& Scenarios() {
  using Kind = Scenario::Kind;
  // Lengths are typed by hand and must match the bytes, not the characters: in the utf-8 row each
  // ã takes two bytes and € three, which makes 24. In the chunked row, sizes 4 and 2 frame "2000"
  // and "20", read as 200020; cut-chunk announces 6 and sends 3. The string_view fields end at the
  // first NUL, so a body cannot hold one. A name must not contain a comma, because --sequence
  // splits its list there.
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
      {"close", "1190000017", Kind::Raw, "",
       "0, \"regSMS.Mivora: Connection Closed Gracefully.\" (closed before any reply)"},
      // The replies a server may give before the final one, and the two ways of framing its body.
      {"continue", "1190000018", Kind::Raw, "HTTP/1.1 100 Continue\r\n\r\n" MIVORA_REPLY_HEAD("UTF-8", "6") "200018",
       "1, \"200018\" (after a 100 Continue)"},
      {"early-hints", "1190000019", Kind::Raw,
       "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </style.css>; "
       "rel=preload\r\n\r\n" MIVORA_REPLY_HEAD("UTF-8", "6") "200019",
       "1, \"200019\" (after a 102 and a 103)"},
      {"chunked", "1190000020", Kind::Raw,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nTransfer-Encoding: chunked\r\n"
       "Connection: close\r\n\r\n4\r\n2000\r\n2\r\n20\r\n0\r\n\r\n",
       "1, \"200020\" (a chunked body)"},
      {"cut-chunk", "1190000021", Kind::Raw,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nTransfer-Encoding: chunked\r\n"
       "Connection: close\r\n\r\n6\r\n200",
       "0, \"regSMS.Mivora: Connection Closed Gracefully.\" (closed inside a chunked body)"},
      // The body's charset: the library's own decoders, then two of the system's converter.
      {"utf-8", "1190000022", Kind::Raw,
       MIVORA_REPLY_HEAD("UTF-8", "24") "OK 200022 S\xC3\xA3o Jo\xC3\xA3o \xE2\x82\xAC", "1, \"OK 200022 São João €\""},
      {"latin-1", "1190000023", Kind::Raw, MIVORA_REPLY_HEAD("ISO-8859-1", "18") "OK 200023 S\xE3o Jo\xE3o",
       "1, \"OK 200023 São João\""},
      {"windows-1252", "1190000024", Kind::Raw, MIVORA_REPLY_HEAD("windows-1252", "17") "OK 200024 \x80 \x93S\xE3o\x94",
       "1, \"OK 200024 € “São”\""},
      {"windows-1251", "1190000025", Kind::Raw,
       MIVORA_REPLY_HEAD("windows-1251", "17") "OK 200025 \xCF\xF0\xE8\xED\xFF\xF2\xEE",
       "1, \"OK 200025 Принято\" (by the system's converter)"},
      {"shift-jis", "1190000026", Kind::Raw,
       MIVORA_REPLY_HEAD("Shift_JIS", "18") "OK 200026 \x8E\xF3\x95\x74\x8D\xCF\x82\xDD",
       "1, \"OK 200026 受付済み\" (by the system's converter)"},
  };
  return scenarios;
}

// Compares the whole name, case included, and the first match wins, so a duplicate name would hide
// the later row. An empty name matches nothing, since every row has one.
const Scenario* ScenarioNamed(std::string_view name) {
  for (const Scenario& scenario : Scenarios()) {
    // The loop variable is a reference, so this is the address of the table's own row. With a copy
    // it would dangle after the return.
    if (scenario.name == name) return &scenario;
  }
  return nullptr;
}

// The digits must match exactly, so a leading 0 is enough to miss. nullptr is the normal result
// for an ordinary destination number, not an error.
const Scenario* ScenarioForNumber(std::string_view number) {
  for (const Scenario& scenario : Scenarios()) {
    if (scenario.number == number) return &scenario;
  }
  return nullptr;
}

#undef MIVORA_REPLY_HEAD

// Makes two passes, one to find the widest name and one to write the rows, so the outcomes line up
// whatever names are added.
std::string ScenarioTable() {
  std::size_t width = 0;
  // The extra 2 is the gap after the longest name: "windows-1252" has 12 characters, so the column
  // is 14 wide.
  for (const Scenario& scenario : Scenarios()) width = std::max(width, scenario.name.size() + 2);
  std::string heading = "scenario";
  heading.resize(width, ' ');
  // The number column is fixed: its heading takes 14 characters, the same as two spaces, a
  // ten-digit number and two more spaces. A number of another length would shift its row.
  std::string table = "  number      " + heading + "SendSMS gives\n";
  for (const Scenario& scenario : Scenarios()) {
    std::string name(scenario.name);
    // Padding counts bytes, which equals columns only while names are ASCII. The outcomes hold
    // accented text, but they come last and need no padding.
    name.resize(width, ' ');
    table += "  " + std::string(scenario.number) + "  " + name + std::string(scenario.outcome) + "\n";
  }
  return table;
}

}  // namespace simulator
