#pragma once
// The client side of the TLS test gateway's control channel, for tests in another
// process than the gateway (the Wine tests). Uses the library's platform sockets.
#include <string>
#include <string_view>

namespace tls_front {

// The environment variable in which the tls_front program tells the command it runs
// where its control channel is (a port on 127.0.0.1).
inline constexpr const char* kControlPortVariable = "MIVORA_TLS_FRONT_CONTROL";

// Sets the mode (see TlsFront.h) for the connections the front accepts from now on.
// Throws std::runtime_error when the front cannot be reached or refuses the name.
void SetFrontMode(std::string_view name);

// The next relayed session to end (see TlsFront::NextFinished), as "alert NAME" or
// "bare NAME": whether the client sent its closing alert, and the server name it sent.
std::string NextFinishedSession();
void ForgetFinishedSessions();

}  // namespace tls_front
