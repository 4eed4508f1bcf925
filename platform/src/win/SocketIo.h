#pragma once
// Windows Sockets pieces shared by the gateway client (Socket.cpp) and the loopback
// server (Listener.cpp): the socket library started for the process, sockets that
// child processes do not inherit, bounded waits, and sending (and, for the server,
// receiving) on a non-blocking socket before a deadline.
#include <winsock2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

[[noreturn]] void ThrowLastError();

inline SOCKET AsSocket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Starts Windows Sockets the first time (Socket.cpp); the library gives its start
// back when it is unloaded.
void StartSocketsOnce();

// A TCP socket that processes started while it is open (the simulator's command) do not inherit.
SOCKET NewSocket();

// Time left until the deadline, rounded up so a wait never ends early; zero when past.
std::chrono::milliseconds TimeUntil(Deadline deadline);

enum class Wait { kRead, kWrite, kConnect };
enum class Ready { kTimedOut, kReady, kFailed };

// Waits with select for one socket until it is ready or, for a connect, has failed;
// kTimedOut when the deadline passed first.
Ready WaitFor(SOCKET s, Wait what, Deadline deadline);

// Stream::SendAll and (the server's, which waits before it reads) Stream::Receive on
// a non-blocking socket.
void SendAllOn(SOCKET s, std::string_view bytes, Deadline deadline);
std::size_t ReceiveOn(SOCKET s, char* buffer, std::size_t size, Deadline deadline);

}  // namespace platform
