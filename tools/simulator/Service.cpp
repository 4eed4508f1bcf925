#include "simulator/Service.h"

#include <algorithm>
#include <chrono>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "simulator/Request.h"

namespace simulator {
namespace {

using Clock = std::chrono::steady_clock;

// The longest request head read; the library's requests are far shorter.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that sends no whole request, or does not close after the reply, for this
// long is dropped.
constexpr std::chrono::seconds kClientTimeout{10};
// How often the accept loop looks whether it should stop listening. Only how soon
// it notices: no reply depends on it.
constexpr std::chrono::milliseconds kLookAround{50};

// Reads until the client closes (or resets, or the deadline passes), discarding what comes.
void ReadUntilClosed(platform::AcceptedConnection& connection, platform::Deadline deadline) {
  char buffer[4096];
  while (connection.Receive(buffer, sizeof buffer, deadline) > 0) {
  }
}

}  // namespace

// What all connections share: the responder (request numbers, credit, the sequence)
// and the hooks, one request at a time.
class Service::Desk {
 public:
  Desk(Responder& responder, ServiceHooks hooks) : responder_(responder), hooks_(std::move(hooks)) {}

  Exchange Handle(const std::string& head) {
    const std::lock_guard lock(mutex_);
    Exchange exchange = responder_.Handle(head, ++served_, hooks_.time ? hooks_.time() : std::string());
    if (hooks_.handled) hooks_.handled(exchange);
    return exchange;
  }
  std::uint64_t served() {
    const std::lock_guard lock(mutex_);
    return served_;
  }

  // One connection from its request to its close. Failures of the client's side
  // (a reset, a timeout) only end the connection: there is nobody to tell.
  void Serve(platform::AcceptedConnection& connection, const std::atomic<bool>& stopping) {
    try {
      std::string head;
      const platform::Deadline readBy = platform::Now() + kClientTimeout;
      char buffer[4096];
      while (HeadLength(head) == 0 && head.size() < kMaxHead && !CannotBeRequest(head)) {
        const std::size_t got = connection.Receive(buffer, sizeof buffer, readBy);
        if (got == 0) return;  // closed before a whole request
        head.append(buffer, got);
      }
      const Exchange exchange = Handle(head);
      if (exchange.delay.count() > 0) {
        // The delay scenario's wait; a stop ends it early.
        const auto until = platform::Now() + exchange.delay;
        while (!stopping && platform::Now() < until) {
          std::this_thread::sleep_for(std::min<Clock::duration>(until - platform::Now(), kLookAround));
        }
      }
      if (!exchange.response.empty()) connection.SendAll(exchange.response, platform::Now() + kClientTimeout);
      switch (exchange.ending) {
        case Exchange::Ending::Reset: connection.ResetOnClose(); return;  // the owner's close resets
        case Exchange::Ending::Hold: ReadUntilClosed(connection, platform::Deadline::max()); return;
        case Exchange::Ending::Close:
          connection.ShutdownSend();
          ReadUntilClosed(connection, platform::Now() + kClientTimeout);
          return;
      }
    } catch (const platform::SocketError&) {
    } catch (const platform::SocketTimeout&) {
    }
  }

 private:
  std::mutex mutex_;
  Responder& responder_;
  ServiceHooks hooks_;
  std::uint64_t served_ = 0;
};

// A connection and the thread that serves it. The thread closes the connection when
// it is done; until then the service may interrupt it.
class Service::Client {
 public:
  Client(std::unique_ptr<platform::AcceptedConnection> connection, Desk& desk, const std::atomic<bool>& stopping)
      : connection_(std::move(connection)), thread_([this, &desk, &stopping] {
          desk.Serve(*connection_, stopping);
          const std::lock_guard lock(mutex_);
          connection_.reset();
        }) {}
  ~Client() { thread_.join(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool done() {
    const std::lock_guard lock(mutex_);
    return connection_ == nullptr;
  }
  void Interrupt() {
    const std::lock_guard lock(mutex_);
    if (connection_) connection_->Interrupt();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<platform::AcceptedConnection> connection_;
  std::thread thread_;  // last: it starts once the connection is in place
};

Service::Service(Responder& responder, std::uint16_t port, ServiceHooks hooks)
    : desk_(std::make_unique<Desk>(responder, std::move(hooks))) {
  listener_.emplace(port);
  port_ = listener_->port();
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

Service::~Service() {
  stopping_ = true;
  acceptor_.join();
  const std::lock_guard lock(clientsMutex_);
  for (Client& client : clients_) client.Interrupt();
  clients_.clear();
}

std::uint64_t Service::served() { return desk_->served(); }

void Service::StopListening() { listening_ = false; }

bool Service::Idle() {
  const std::lock_guard lock(clientsMutex_);
  return std::all_of(clients_.begin(), clients_.end(), [](Client& client) { return client.done(); });
}

void Service::AcceptLoop() {
  while (!stopping_) {
    {
      const std::lock_guard lock(clientsMutex_);
      clients_.remove_if([](Client& client) { return client.done(); });
    }
    if (!listening_) {
      listener_.reset();
      std::this_thread::sleep_for(kLookAround);  // only the exchanges under way are left
      continue;
    }
    try {
      if (auto connection = listener_->Accept(platform::Now() + kLookAround)) {
        const std::lock_guard lock(clientsMutex_);
        clients_.emplace_back(std::move(connection), *desk_, stopping_);
      }
    } catch (const platform::SocketError&) {
      // The listener failed (its socket library taken away): nobody else can be served.
      listener_.reset();
      listening_ = false;
    }
  }
  listener_.reset();
}

}  // namespace simulator
