#pragma once
// The client side of the fake gateway's control channel (see FakeGateway.h), for
// tests that run in another process than the gateway, the Wine tests above all.
// Portable: it uses the library's own platform sockets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_gateway/ScriptedGateway.h"

namespace fake_gateway {

// The environment variable in which the fake_gateway program tells the command it
// runs where its control channel is (a port on 127.0.0.1).
inline constexpr const char* kControlPortVariable = "MIVORA_FAKE_GATEWAY_CONTROL";
// And, when it took a port of its own, where its gateway is ("127.0.0.1:port"), for a
// command that writes Mivora.ini's [CONEXAO] SERVIDOR without the control channel.
inline constexpr const char* kServerVariable = "MIVORA_TEST_SERVIDOR";

class GatewayControl : public ScriptedGateway {
 public:
  explicit GatewayControl(std::uint16_t controlPort);
  // From kControlPortVariable; throws std::runtime_error when it is not set.
  static std::uint16_t PortFromEnvironment();

  void Push(const Script& script) override;
  void SetDefault(const Script& script) override;
  void Clear() override;
  std::vector<std::string> Requests() override;
  void Refuse() override;
  void Stall() override;
  void Listen() override;
  std::string Server() override;
  void Quit();

 private:
  // One command on its own connection; returns what follows "OK" up to the close.
  // Throws std::runtime_error for "ERR" or a broken channel.
  std::string Command(std::string_view request);

  std::uint16_t port_;
  std::optional<std::string> server_;  // asked once: the gateway's port does not change
};

}  // namespace fake_gateway
