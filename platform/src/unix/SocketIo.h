#pragma once
// Socket waits and transfers shared by the gateway client (Socket.cpp) and the
// loopback server: bounded waits, and sending and receiving on a non-blocking socket
// before a deadline.
#include <cstddef>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

[[noreturn]] void ThrowErrno();

// Milliseconds left until the deadline, rounded up so a wait never ends early; 0 when past.
int MillisecondsUntil(Deadline deadline);

// Waits for one poll event with the time left, so that the wait ends at the deadline.
// Returns the events, 0 when the deadline passed first.
short WaitFor(int fd, short events, Deadline deadline);

// Stream::SendAll and Stream::Receive on a non-blocking socket.
void SendAllOn(int fd, std::string_view bytes, Deadline deadline);
std::size_t ReceiveOn(int fd, char* buffer, std::size_t size, Deadline deadline);

}  // namespace platform
