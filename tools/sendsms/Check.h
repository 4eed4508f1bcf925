#pragma once
// sendsms --check and --version: what a support person needs to know about this
// installation, without sending anything.
#include <string>

namespace sendsms {

// Prints the report; 0 when SendSMS is ready to send, 1 otherwise (each problem on
// a line of its own, saying what to do).
int RunCheck();

// Prints the versions of sendsms and of the library; 0, or 3 when the library
// cannot be loaded.
int RunVersion();

}  // namespace sendsms
