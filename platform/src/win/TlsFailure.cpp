/*
 * Turns a failure cause into a thrown TlsError, so control never returns.
 */
#include "win/TlsFailure.h"

namespace platform::schannel {

void Fail(TlsError::Cause cause) { throw TlsError(cause); }

}  // namespace platform::schannel
