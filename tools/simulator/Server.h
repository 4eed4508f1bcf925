#pragma once
// The loopback HTTP server: listens on 127.0.0.1 only, serves every connection in a
// thread of its own, one request each, and stops when its command ends, after the
// count (without a command), or on Ctrl+C / SIGTERM.
#include "simulator/Exchange.h"
#include "simulator/Options.h"

namespace simulator {

// Returns the exit status: the command's when one was run, else 0. Throws
// std::runtime_error when it cannot listen or start the command.
int Serve(const Options& options, Responder& responder);

}  // namespace simulator
