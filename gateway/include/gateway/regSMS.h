#pragma once
// One send request, from the moment SendSMS receives the host's arguments until it
// returns. Each operation reports through an outcome slot: it overwrites the slot,
// and the last value written is what the host receives.
#include <string>
#include <string_view>

#include "http/Endpoint.h"
#include "text/BoundedText.h"
#include "text/InlineText.h"

namespace gateway {

// The longest message the gateway takes, in UTF-16 code units, after trimming.
inline constexpr std::size_t kMaxMessageLength = 160;
inline constexpr std::size_t kNumberLength = 10;

struct regSMS {
  // The two fields the checks bound are held in the record itself: storing them allocates nothing.
  text::BoundedText<kNumberLength> Telefone;  // destination number exactly as the host gave it
  // The trimmed text with every space turned into "+". The send never reads it: kept
  // for the record's shape, while the request is built from TrimmedMessage below.
  text::BoundedText<kMaxMessageLength> Mensagem;
  // The same trimmed text with its spaces: only here can a literal "+" still be told
  // from a space, and the request sends the two differently. A view into the text
  // ValidaMensagem was given, which the caller keeps for the whole send (SendSMS
  // holds the host's string until it returns): the request reads it, nothing keeps it.
  std::u16string_view TrimmedMessage;
  // The account, held like the values of Mivora.ini it comes from.
  text::InlineText<64> Login;  // [LOGIN] LOGIN
  text::InlineText<64> Senha;  // [LOGIN] SENHA
  text::InlineText<64> From;   // [LOGIN] FROM
  bool ComErro = false;        // true when the send failed
  // Where the request goes: the built-in gateway, or the one [CONEXAO] names.
  http::Endpoint Gateway{};

  bool ValidaTelefone(std::u16string_view number, std::u16string& retorno);
  bool ValidaMensagem(std::u16string_view message, std::u16string& retorno);
  // Reads the configuration, sends the request and interprets the reply.
  void Mivora(std::u16string& retorno);
  // Turns a refusal reply of the gateway into its message.
  void TraduzErro(std::u16string_view reply, std::u16string& retorno) const;
};

}  // namespace gateway
