// The control channel: one command per connection, answered "OK ..." or "ERR
// reason" on the acceptor thread (see FakeGateway.h for the commands).
#include <sys/socket.h>

#include <cstdlib>
#include <stdexcept>

#include "fake_gateway/GatewayState.h"

namespace fake_gateway {
namespace {

bool ReadExactly(int fd, std::string& out, std::size_t size) {
  out.resize(size);
  std::size_t have = 0;
  // A single recv may return part of the payload. Size 0 succeeds without reading.
  while (have < size) {
    const ssize_t got = ::recv(fd, out.data() + have, size - have, 0);
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadCommandLine(int fd, std::string& line) {
  line.clear();
  char c;
  // Read byte by byte so that none of the payload after the line is swallowed; ReadExactly takes
  // it from the socket. A line of 63 characters still passes, one of 64 fails.
  while (line.size() < 64) {
    if (::recv(fd, &c, 1, 0) != 1) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

}  // namespace

std::string FakeGateway::State::ControlReply(int fd) {
  std::string line;
  if (!ReadCommandLine(fd, line)) return "ERR no command line\n";
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  if (verb == "PUSH" || verb == "DEFAULT") {
    const std::size_t size = space == std::string::npos ? 0 : std::strtoull(line.c_str() + space + 1, nullptr, 10);
    std::string text;
    if (size > kMaxControlPayload || !ReadExactly(fd, text, size)) return "ERR bad script size\n";
    Script script;
    try {
      script = Script::Parse(text);
    } catch (const std::exception& error) {
      return std::string("ERR ") + error.what() + "\n";
    }
    std::lock_guard lock(mutex);
    if (verb == "PUSH") {
      queue.push_back(std::move(script));
    } else {
      fallback = std::move(script);
    }
    return "OK\n";
  }
  if (verb == "CLEAR") {
    std::lock_guard lock(mutex);
    queue.clear();
    records.clear();
    return "OK\n";
  }
  if (verb == "REQUESTS") {
    std::lock_guard lock(mutex);
    std::string reply = "OK " + std::to_string(records.size()) + "\n";
    for (const auto& record : records) reply += std::to_string(record->size()) + "\n" + *record;
    return reply;
  }
  if (verb == "REFUSE" || verb == "STALL" || verb == "LISTEN") {
    try {
      ApplyMode(verb == "REFUSE" ? Mode::kRefusing : verb == "STALL" ? Mode::kStalled : Mode::kListening);
    } catch (const std::exception& error) {
      return std::string("ERR ") + error.what() + "\n";
    }
    return "OK\n";
  }
  if (verb == "SERVER") return "OK " + Server() + "\n";
  if (verb == "QUIT") {
    std::lock_guard lock(mutex);
    quit = true;
    changed.notify_all();
    return "OK\n";
  }
  return "ERR unknown command " + verb + "\n";
}

void FakeGateway::State::HandleControl(Fd fd) {
  // ControlReply uses blocking reads on the acceptor thread, so without these limits a silent
  // client would stop new connections from being accepted.
  SetTimeouts(fd.get(), kControlTimeoutMs);
  const std::string reply = ControlReply(fd.get());
  SendAll(fd.get(), reply, Clock::now() + std::chrono::milliseconds(kControlTimeoutMs));
}

}  // namespace fake_gateway
