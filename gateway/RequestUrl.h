#pragma once
// The URL of one send: "http://", the gateway host, the API path and the query
// with the five escaped values of the record.
#include <string>
#include <string_view>

#include "gateway/regSMS.h"

namespace gateway {

std::u16string EscapeQueryValue(std::u16string_view value);
std::u16string BuildRequestUrl(const regSMS& registro, std::u16string_view host);

}  // namespace gateway
