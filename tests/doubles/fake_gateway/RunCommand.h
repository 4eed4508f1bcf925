#pragma once
// The wrapper mode of the test gateways' programs: run the command that follows
// "--" while the gateway listens, and end with its exit status.
#include <string_view>
#include <vector>

namespace fake_gateway {

// Runs argv (found on PATH) and waits for it: its exit status, 128 + the signal that
// ended it, or 127 when it cannot start (said on stderr after `program`).
int RunCommand(std::vector<char*> argv, std::string_view program);

}  // namespace fake_gateway
