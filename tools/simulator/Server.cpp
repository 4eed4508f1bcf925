#include "simulator/Server.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Socket.h"
#include "simulator/Service.h"
#include "simulator/System.h"

namespace simulator {
namespace {

// How often the simulator looks whether its command has ended or a stop was asked
// for. Only how soon it notices: no reply depends on it.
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
  Records records(options.record);
  ServiceHooks hooks{UtcNow, [&records](const Exchange& exchange) {
                       Print(exchange.report);
                       records.Write(exchange.record);
                     }};
  std::optional<Service> service;
  try {
    service.emplace(responder, options.port, std::move(hooks));
  } catch (const platform::SocketError& error) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port) + " (socket error " +
                             std::to_string(error.number()) + (error.number() == 10048 ? ": in use)" : ")"));
  }
  Print(Describe(options, service->port()));

  // With a command, the simulator serves every request until the command ends;
  // without one, until the count is reached (then later clients are refused).
  std::optional<RunningCommand> command;
  if (!options.command.empty()) {
    // On a free port (--port 0), the command is told which, for [CONEXAO] SERVIDOR.
    if (options.port == 0)
      SetCommandEnvironment("MIVORA_TEST_SERVIDOR", "127.0.0.1:" + std::to_string(service->port()));
    command.emplace(options.command);
  }
  const bool counting = !command && options.count;
  std::optional<int> status;
  while (!StopRequested()) {
    if (command && (status = command->Finished())) break;
    if (counting && service->served() >= *options.count) {
      service->StopListening();
      if (service->Idle()) break;  // only the last exchanges are awaited
    }
    std::this_thread::sleep_for(kLookAround);
  }
  service.reset();
  if (!command) return 0;
  return status ? *status : command->Stop();  // stopped from outside while the command runs
}

}  // namespace simulator
