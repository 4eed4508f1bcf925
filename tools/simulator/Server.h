#pragma once
// The loopback HTTP server: listens on 127.0.0.1 only, answers one request per
// connection, and stops after the count, when its command ends, or on SIGINT/SIGTERM.
#include "simulator/Exchange.h"
#include "simulator/Options.h"

namespace simulator {

// Returns the exit status: the command's when one was run, else 0. Throws
// std::runtime_error when it cannot listen or start the command.
int Serve(const Options& options, Responder& responder);

}  // namespace simulator
