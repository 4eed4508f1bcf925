#pragma once
// The request target of one send, as it goes on the wire: the API path and the
// query with the five values of the record, each reduced to ASCII and escaped.
#include <string>
#include <string_view>

#include "gateway/regSMS.h"

namespace gateway {

// The gateway's API path; the query follows it.
inline constexpr std::string_view kGatewayPath = "/api/Mivora/";

// "/api/Mivora/?usuario=&senha=&de=&para=&texto=" with Login, Senha, From,
// Telefone and the message. Each value is reduced to ASCII first (so a character
// whose counterpart is reserved, a no-break space for one, is escaped like that
// counterpart), then every code at or below 32, 127 and each reserved character of
// the table in RequestTarget.cpp is sent as "%" and two upper-case hex digits. In
// texto a space travels as "+"; it uses TrimmedMessage, where a space and a
// literal "+" still differ.
std::string BuildRequestTarget(const regSMS& record);

}  // namespace gateway
