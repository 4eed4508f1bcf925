#pragma once
// Throws TlsError(cause): one place for the many failure points of the Schannel
// session, which keeps the DLL small.
#include "platform/Tls.h"

namespace platform::schannel {

[[noreturn]] void Fail(TlsError::Cause cause);

}  // namespace platform::schannel
