#include "simulator/Server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/Listener.h"
#include "platform/Socket.h"
#include "simulator/Request.h"
#include "simulator/System.h"

namespace simulator {
namespace {

using Clock = std::chrono::steady_clock;

// The longest request head read; the library's requests are far shorter.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that sends no whole request, or does not close after the reply, for this
// long is dropped.
constexpr std::chrono::seconds kClientTimeout{10};
// How often the accept loop looks whether the command has ended or a stop was asked
// for. Only how soon the simulator notices: no reply depends on it.
constexpr std::chrono::milliseconds kLookAround{50};

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);  // before the reply goes out, so the report precedes what the client prints
}

// Now in UTC, as 2026-12-21T13:05:09.123Z, for the record.
std::string UtcNow() {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(now - day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

class Records {
 public:
  explicit Records(const std::string& path) {
    if (path.empty()) return;
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) throw std::runtime_error("--record: cannot write " + path);
  }
  void Write(const std::string& line) {
    if (!file_.is_open()) return;
    file_ << line;
    file_.flush();  // each line is there as soon as the request is handled
  }

 private:
  std::ofstream file_;
};

// What all connections share: the responder (request numbers, credit, the sequence),
// the console and the record, one request at a time.
class Desk {
 public:
  Desk(Responder& responder, Records& records) : responder_(responder), records_(records) {}

  Exchange Handle(const std::string& head) {
    const std::lock_guard lock(mutex_);
    Exchange exchange = responder_.Handle(head, ++served_, UtcNow());
    Print(exchange.report);
    records_.Write(exchange.record);
    return exchange;
  }
  std::uint64_t served() {
    const std::lock_guard lock(mutex_);
    return served_;
  }

 private:
  std::mutex mutex_;
  Responder& responder_;
  Records& records_;
  std::uint64_t served_ = 0;
};

// Reads until the client closes (or resets, or the deadline passes), discarding what comes.
void ReadUntilClosed(platform::AcceptedConnection& connection, platform::Deadline deadline) {
  char buffer[4096];
  while (connection.Receive(buffer, sizeof buffer, deadline) > 0) {
  }
}

// One connection from its request to its close. Failures of the client's side
// (a reset, a timeout) only end the connection: there is nobody to tell.
void ServeConnection(platform::AcceptedConnection& connection, Desk& desk, const std::atomic<bool>& stopping) {
  try {
    std::string head;
    const platform::Deadline readBy = platform::Now() + kClientTimeout;
    char buffer[4096];
    while (HeadLength(head) == 0 && head.size() < kMaxHead && !CannotBeRequest(head)) {
      const std::size_t got = connection.Receive(buffer, sizeof buffer, readBy);
      if (got == 0) return;  // closed before a whole request
      head.append(buffer, got);
    }
    const Exchange exchange = desk.Handle(head);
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

// A connection and the thread that serves it. The thread closes the connection when
// it is done; until then the accept loop may interrupt it.
class Client {
 public:
  Client(std::unique_ptr<platform::AcceptedConnection> connection, Desk& desk, const std::atomic<bool>& stopping)
      : connection_(std::move(connection)), thread_([this, &desk, &stopping] {
          ServeConnection(*connection_, desk, stopping);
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

std::string Describe(const Options& options, std::uint16_t port) {
  const Account& account = options.account;
  std::string text = "mivora-simulator: listening on http://127.0.0.1:" + std::to_string(port) + std::string(kApiPath) +
                     " (user " + Quoted(account.user);
  if (account.credit) text += ", credit " + std::to_string(*account.credit);
  if (account.unavailable) text += ", unavailable";
  if (options.reply.kind != ReplyOverride::Kind::None) text += ", fixed reply from " + options.reply.source;
  if (options.scenario != nullptr) text += ", scenario " + std::string(options.scenario->name);
  if (!options.sequence.empty()) {
    text += ", sequence ";
    for (std::size_t i = 0; i < options.sequence.size(); ++i) {
      if (i > 0) text += ',';
      text += options.sequence[i]->name;
    }
  }
  if (!options.record.empty()) text += ", record in " + options.record;
  return text + ")\n";
}

}  // namespace

int Serve(const Options& options, Responder& responder) {
  PrepareConsole();
  CatchStopRequests();
  std::optional<platform::LoopbackListener> listener;
  try {
    listener.emplace(options.port);
  } catch (const platform::SocketError& error) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port) + " (socket error " +
                             std::to_string(error.number()) + (error.number() == 10048 ? ": in use)" : ")"));
  }
  Records records(options.record);
  Desk desk(responder, records);
  Print(Describe(options, listener->port()));

  // With a command, the simulator serves every request until the command ends;
  // without one, until the count is reached (then later clients are refused).
  std::optional<RunningCommand> command;
  if (!options.command.empty()) {
    // On a free port (--port 0), the command is told which, for [CONEXAO] SERVIDOR.
    if (options.port == 0)
      SetCommandEnvironment("MIVORA_TEST_SERVIDOR", "127.0.0.1:" + std::to_string(listener->port()));
    command.emplace(options.command);
  }
  const bool counting = !command && options.count;
  std::atomic<bool> stopping{false};
  std::list<Client> clients;
  std::optional<int> status;
  while (!StopRequested()) {
    if (command && (status = command->Finished())) break;
    clients.remove_if([](Client& client) { return client.done(); });
    if (counting && desk.served() >= *options.count) {
      listener.reset();
      if (clients.empty()) break;
    }
    if (listener) {
      if (auto connection = listener->Accept(platform::Now() + kLookAround)) {
        clients.emplace_back(std::move(connection), desk, stopping);
      }
    } else {
      std::this_thread::sleep_for(kLookAround);  // only the last exchanges are awaited
    }
  }
  listener.reset();
  stopping = true;
  for (Client& client : clients) client.Interrupt();
  clients.clear();
  if (!command) return 0;
  return status ? *status : command->Stop();  // stopped from outside while the command runs
}

}  // namespace simulator
