#pragma once
// A scripted HTTP gateway on 127.0.0.1 for tests, built on raw POSIX sockets.
// It records the exact bytes each connection sends and answers with the scripts
// it is given (see Script.h), one per connection, each on its own thread.
//
// In-process use (native tests):
//   fake_gateway::FakeGateway gateway(0);  // any free port; Server() says which
//   gateway.Push(fake_gateway::Script::Http("200 OK", "12345"));
//   ... make the call ...;  gateway.Requests()[0] is the request head.
// From another process (the Wine tests, load tests, a shell) through the control
// channel, a second port on 127.0.0.1 that takes one command per connection and
// answers "OK ..." or "ERR reason", then closes:
//   PUSH <n>\n<n bytes of script text>     DEFAULT <n>\n<n bytes of script text>
//   CLEAR\n   REFUSE\n   STALL\n   LISTEN\n   QUIT\n
//   SERVER\n  ->  OK 127.0.0.1:<port>\n on a port of its own, OK \n on a fixed one
//   REQUESTS\n  ->  OK <count>\n  then per connection <n>\n<n bytes>
// The program (main.cpp) wraps this class; GatewayControl is the client side.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_gateway/ScriptedGateway.h"

namespace fake_gateway {

class FakeGateway : public ScriptedGateway {
 public:
  // Listens on 127.0.0.1:port (0: any free port, the gateway's own; the tests of the
  // built-in endpoint give its fixed port), and for control commands on
  // 127.0.0.1:*control when given (0: any free port). Throws std::runtime_error when
  // a port is taken.
  explicit FakeGateway(std::uint16_t port, std::optional<std::uint16_t> control = std::nullopt);
  // Ends every connection, whatever its script is doing, and joins all threads.
  ~FakeGateway() override;
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  void Push(const Script& script) override;
  void SetDefault(const Script& script) override;
  void Clear() override;
  std::vector<std::string> Requests() override;
  void Refuse() override;
  void Stall() override;
  void Listen() override;

  std::string Server() override;
  // The port it listens on, the one it was given or the free one it took.
  std::uint16_t port() const;
  // The control channel's port; 0 without one.
  std::uint16_t controlPort() const;
  // Blocks until a QUIT command arrives or the time is up; true for QUIT.
  bool WaitForQuit(std::chrono::seconds limit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fake_gateway
