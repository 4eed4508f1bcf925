#pragma once
// sendsms --preview NUMBER MESSAGE: the request SendSMS would send now, built by the
// library's own code from the same checks and Mivora.ini, printed with the password
// masked; nothing is sent.
#include <string>
#include <vector>

namespace sendsms {

// arguments: "--preview", NUMBER, MESSAGE. 0 when SendSMS would send this request,
// 1 when it would answer without sending (the outcome text is printed), 2 on a usage
// error.
int RunPreview(const std::vector<std::u16string>& arguments);

}  // namespace sendsms
