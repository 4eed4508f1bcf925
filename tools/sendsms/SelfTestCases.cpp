/*
 * Keeps a constant table of the outcome required for each simulator scenario and finds a row by
 * its name, so the pointers handed out stay valid for the whole run and are never freed.
 */
#include "sendsms/SelfTestCases.h"

namespace sendsms {
namespace {

// Shared because an orderly close looks the same to the library wherever it falls: close,
// cut-head, cut-body and cut-chunk all expect this text, and reset may give it under Wine.
constexpr std::u16string_view kClosed = u"regSMS.Mivora: Connection Closed Gracefully.";
constexpr std::u16string_view kUnexpected = u"Erro inesperado";

// accept and delay leave the text empty because the simulator makes their id at run time; rows
// with a fixed reply, such as continue with 200018, spell it out.
constexpr ExpectedOutcome kExpected[] = {
    {"accept", 1, u"", u"", u""},
    {"-1", 0, kUnexpected, u"", u""},
    {"-2", 0, u"Formato de número móvel de destinatário inválido.", u"", u""},
    {"-3", 0, u"Texto da mensagem está vazio.", u"", u""},
    {"-4", 0, u"Número móvel inválido ou não suportado pelo sistema.", u"", u""},
    {"-5", 0, u"Sistema indisponível tente novamente mais tarde.", u"", u""},
    {"-6", 0, kUnexpected, u"", u""},
    {"-7", 0, u"Crédito insuficiente para realizar o envio.", u"", u""},
    {"-8", 0, u"Usuário ou senha inválidos.", u"", u""},
    {"-9", 0, u"Data ou hora de agendamento inválidos.", u"", u""},
    {"delay", 1, u"", u"", u""},
    {"silent", 0, u"regSMS.Mivora: Read timed out.", u"", u""},
    {"reset", 0, u"regSMS.Mivora: Socket Error # 10054\r\nConnection reset by peer.", kClosed,
     u"Wine reports a reset that comes while the reply is awaited as an orderly close, now and then"},
    {"cut-head", 0, kClosed, u"", u""},
    {"cut-body", 0, kClosed, u"", u""},
    {"http-500", 0, u"regSMS.Mivora: HTTP/1.1 500 Internal Server Error", u"", u""},
    {"http-302", 0, u"regSMS.Mivora: HTTP/1.1 302 Found", u"", u""},
    {"close", 0, kClosed, u"", u""},
    {"continue", 1, u"200018", u"", u""},
    {"early-hints", 1, u"200019", u"", u""},
    {"chunked", 1, u"200020", u"", u""},
    {"cut-chunk", 0, kClosed, u"", u""},
    {"utf-8", 1, u"OK 200022 São João €", u"", u""},
    {"latin-1", 1, u"OK 200023 São João", u"", u""},
    {"windows-1252", 1, u"OK 200024 € “São”", u"", u""},
    {"windows-1251", 1, u"OK 200025 Принято", u"", u""},
    {"shift-jis", 1, u"OK 200026 受付済み", u"", u""},
};

}  // namespace

const ExpectedOutcome* ExpectedFor(std::string_view scenario) {
  for (const ExpectedOutcome& expected : kExpected) {
    // The whole name must match, case included. The first match wins, so a second row of the same
    // name would never be used.
    if (expected.scenario == scenario) return &expected;
  }
  return nullptr;
}

}  // namespace sendsms
