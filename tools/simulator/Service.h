#pragma once
// The simulator serving 127.0.0.1 from a thread of its own: every connection in a
// thread of its own, one request each. mivora-simulator runs it under its command
// line; sendsms --selftest runs it inside sendsms, on a port the system picks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Listener.h"
#include "simulator/Exchange.h"

namespace simulator {

struct ServiceHooks {
  std::function<std::string()> time;             // each request's time for its record; none when empty
  std::function<void(const Exchange&)> handled;  // each request as handled, one at a time
};

class Service {
 public:
  // Listens on 127.0.0.1:port (0: a free port, see port()). Throws
  // platform::SocketError when it cannot.
  Service(Responder& responder, std::uint16_t port, ServiceHooks hooks = {});
  // Stops listening, ends the exchanges still running (a delay, a silent wait) and
  // waits for their threads.
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  std::uint16_t port() const { return port_; }
  // Requests handled so far.
  std::uint64_t served();
  // Later clients are refused; the exchanges under way go on.
  void StopListening();
  // No exchange is under way.
  bool Idle();

 private:
  class Desk;
  class Client;
  void AcceptLoop();

  std::unique_ptr<Desk> desk_;
  std::optional<platform::LoopbackListener> listener_;
  std::uint16_t port_ = 0;
  std::atomic<bool> listening_{true};
  std::atomic<bool> stopping_{false};
  std::mutex clientsMutex_;
  std::list<Client> clients_;
  std::thread acceptor_;  // last: it starts once everything else is in place
};

}  // namespace simulator
