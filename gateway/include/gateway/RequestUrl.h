#pragma once
// The URL of one send: "http://", the gateway host, the API path and the query
// with the five escaped values of the record.
#include <string>
#include <string_view>

#include "gateway/regSMS.h"

namespace gateway {

// One query value on the wire: reduced to ASCII first (so a character whose
// counterpart is reserved, a no-break space for one, is escaped like that
// counterpart), then every code at or below 32, 127 and each of % & = # + \ ? as
// "%" and two upper-case hex digits. "+" and "\" are escaped because the gateway
// reads "+" as a space and a backslash would become "/" in the URL; "?" because a
// server that normalises the URL takes a second one for the start of the query.
std::u16string EscapeQueryValue(std::u16string_view value);
// The message: the same, except that a space travels as "+".
std::u16string EscapeMessageValue(std::u16string_view text);

// Uses MensagemOriginal for texto, where a space and a literal "+" still differ.
std::u16string BuildRequestUrl(const regSMS& registro, std::u16string_view host);

}  // namespace gateway
