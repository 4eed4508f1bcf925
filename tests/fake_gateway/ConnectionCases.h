#pragma once
// The [CONEXAO] cases every build checks through its own way of calling SendSMS
// (see SendCases.h): a value that is not valid ends the call before anything is
// sent; valid values send to the gateway they name.
#include "fake_gateway/SendCases.h"

namespace connection_cases {

// Each invalid value of each key: result 0, its outcome text, no request made.
void CheckInvalidValues(send_cases::Harness& harness);
// Valid values: the request goes where SERVIDOR says, with the configured host in
// the Host header and nothing else changed.
void CheckValidValues(send_cases::Harness& harness);

}  // namespace connection_cases
