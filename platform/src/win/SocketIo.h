#pragma once
// What every Windows Sockets socket of this layer does alike, the gateway client's
// and the loopback server's: the one start of the socket library, sockets that child
// processes do not inherit, bounded waits, and sending and receiving on a
// non-blocking socket before a deadline.
#include <winsock2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

[[noreturn]] void ThrowLastError();

inline SOCKET AsSocket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Starts Windows Sockets for the process the first time, and keeps it started until
// the library is unloaded. A failed start leaves nothing behind; the next call tries again.
void StartSocketsOnce();

// A TCP socket that processes started while it is open do not inherit.
SOCKET NewSocket();

// Time left until the deadline, rounded up so a wait never ends early; zero when past.
std::chrono::milliseconds TimeUntil(Deadline deadline);

enum class Wait { kRead, kWrite, kConnect };
enum class Ready { kTimedOut, kReady, kFailed };

// Waits with select for one socket until it is ready or, for a connect, has failed;
// kTimedOut when the deadline passed first.
Ready WaitFor(SOCKET s, Wait what, Deadline deadline);

// Stream::SendAll and Stream::Receive on a non-blocking socket.
void SendAllOn(SOCKET s, std::string_view bytes, Deadline deadline);
std::size_t ReceiveOn(SOCKET s, char* buffer, std::size_t size, Deadline deadline);

}  // namespace platform
