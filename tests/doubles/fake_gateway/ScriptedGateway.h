#pragma once
// The fake gateway as a test drives it, in-process (FakeGateway) or in another
// process through its control channel (GatewayControl).
#include <string>
#include <vector>

#include "fake_gateway/Script.h"

namespace fake_gateway {

class ScriptedGateway {
 public:
  virtual ~ScriptedGateway() = default;
  // The script for the next connection not yet scripted (first in, first out).
  virtual void Push(const Script& script) = 0;
  // The script for connections when none is queued; at first a "599 No script" reply.
  virtual void SetDefault(const Script& script) = 0;
  // Forgets queued scripts and recorded requests.
  virtual void Clear() = 0;
  // Every byte received on each connection since the last Clear, in the order of accepting.
  virtual std::vector<std::string> Requests() = 0;
  // The gateway port refuses connections until Listen.
  virtual void Refuse() = 0;
  // The gateway port takes no connection: a connect hangs in the handshake until Listen.
  virtual void Stall() = 0;
  virtual void Listen() = 0;
  // Where Mivora.ini's [CONEXAO] SERVIDOR must point for the calls to reach it
  // ("127.0.0.1:port") when it listens on a port of its own; empty when it listens
  // on the build's fixed port, the built-in endpoint's.
  virtual std::string Server() = 0;
};

}  // namespace fake_gateway
