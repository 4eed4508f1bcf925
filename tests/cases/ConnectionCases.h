#pragma once
// The [CONEXAO] cases every build checks through its own way of calling SendSMS
// (see Harness.h): a value that is not valid ends the call before anything is
// sent; valid values send to the gateway they name.
#include "cases/Harness.h"

namespace cases {

// Each invalid value of each key: result 0, its outcome text, no request made.
void CheckInvalidConnectionValues(Harness& harness);
// Valid values: the request goes where SERVIDOR says, with the configured host in
// the Host header and nothing else changed.
void CheckValidConnectionValues(Harness& harness);

}  // namespace cases
