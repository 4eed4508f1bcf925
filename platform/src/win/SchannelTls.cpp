// TLS through Schannel (SSPI), with the server's chain verified by CryptoAPI against
// the system's trusted roots: Schannel is told to leave the certificate to us, so the
// verdict and its cause are the same on every Windows version and under Wine.
#include <optional>

#include "platform/Tls.h"
#include "win/SchannelSession.h"
#include "win/SspiCalls.h"

namespace platform {

struct TlsSession::State {
  State(Stream& transport, const std::string& host, Deadline deadline)
      : session(schannel::SystemSspi(), transport, host, deadline) {}
  schannel::SchannelSession session;
};

TlsSession::TlsSession(Stream& transport, const std::string& host, Deadline deadline)
    : state_(std::make_unique<State>(transport, host, deadline)) {}

TlsSession::~TlsSession() = default;

void TlsSession::SendAll(std::string_view bytes, Deadline deadline) { state_->session.SendAll(bytes, deadline); }

std::size_t TlsSession::Receive(char* buffer, std::size_t size, Deadline deadline) {
  return state_->session.Receive(buffer, size, deadline);
}

}  // namespace platform
