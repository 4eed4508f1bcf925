#pragma once
// The texts of the command line: the full help and the one-line usage reminder.
#include <string>

namespace sendsms {

std::u16string HelpText();
std::u16string UsageText();

}  // namespace sendsms
