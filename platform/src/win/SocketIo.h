#pragma once
// The loopback server's Windows Sockets pieces: the socket library started for the
// process, sockets that child processes do not inherit, bounded waits, and sending
// and receiving on a non-blocking socket before a deadline, as the gateway client's
// Socket.cpp does them. The client keeps its own, so that the library's call path
// and size stay as they are measured.
#include <winsock2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

[[noreturn]] void ThrowLastError();

inline SOCKET AsSocket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Starts Windows Sockets the first time; it stays started until the program ends
// (the server is part of a program, never of an unloaded library).
void StartSocketsOnce();

// A TCP socket that processes started while it is open (the simulator's command) do not inherit.
SOCKET NewSocket();

// Time left until the deadline, rounded up so a wait never ends early; zero when past.
std::chrono::milliseconds TimeUntil(Deadline deadline);

enum class Wait { kRead, kWrite };
enum class Ready { kTimedOut, kReady };

// Waits with select for one socket until it is ready; kTimedOut when the deadline passed first.
Ready WaitFor(SOCKET s, Wait what, Deadline deadline);

// Stream::SendAll and Stream::Receive on a non-blocking socket.
void SendAllOn(SOCKET s, std::string_view bytes, Deadline deadline);
std::size_t ReceiveOn(SOCKET s, char* buffer, std::size_t size, Deadline deadline);

}  // namespace platform
