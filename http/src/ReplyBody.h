#pragma once
// The body of a reply whose head has been read.
#include <string>

#include "HeadFields.h"
#include "ReplyReader.h"

namespace http {

// The body bytes as the head delimits them; none for 1xx, 204 and 304.
std::string ReadBody(ReplyReader& reader, HeadBudget& budget, const ReplyHead& head);

// The peer closed where the reply cannot end.
[[noreturn]] void ClosedGracefully();

}  // namespace http
