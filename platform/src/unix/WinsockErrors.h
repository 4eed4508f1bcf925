#pragma once
// The Windows Sockets number of a POSIX socket error and of a resolver code.

namespace platform {

// An errno value as its Windows Sockets number; an unknown one stays as it is.
int WinsockNumber(int error);
// A getaddrinfo code as its Windows Sockets number (11001 host not found, ...).
int ResolverNumber(int code);

}  // namespace platform
