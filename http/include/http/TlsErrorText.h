#pragma once
// The failure texts of a TLS session that could not be set up or broke, one per cause.
#include <string_view>

#include "platform/Tls.h"

namespace http {

std::u16string_view TlsErrorText(platform::TlsError::Cause cause);

}  // namespace http
