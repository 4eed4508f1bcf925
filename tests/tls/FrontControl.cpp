/*
 * Sends one-line commands to the TLS front over a new local connection each time, takes an answer
 * starting with "OK" as success, and throws for a missing port or any other answer.
 */
#include "tls/FrontControl.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/Socket.h"

namespace tls_front {

namespace {

// One command and the front's whole answer.
std::string Command(const std::string& line) {
  const char* port = std::getenv(kControlPortVariable);
  if (port == nullptr || *port == '\0') {
    throw std::runtime_error(std::string(kControlPortVariable) + " is not set: run the tests under tls_front");
  }
  constexpr std::chrono::milliseconds kTimeout{10000};
  platform::TcpConnection connection("127.0.0.1", static_cast<std::uint16_t>(std::strtoul(port, nullptr, 10)),
                                     kTimeout);
  // One deadline covers both the sending and the reading of the answer.
  const platform::Deadline deadline = std::chrono::steady_clock::now() + kTimeout;
  connection.SendAll(line + "\n", deadline);
  // The answer has no length of its own: it is complete when the front closes the connection and
  // Receive returns 0.
  std::string reply;
  char buffer[256];
  while (const std::size_t got = connection.Receive(buffer, sizeof buffer, deadline)) reply.append(buffer, got);
  if (!reply.starts_with("OK")) throw std::runtime_error("TLS front: " + reply);
  return reply;
}

}  // namespace

void SetFrontMode(std::string_view name) { Command("MODE " + std::string(name)); }

std::string NextFinishedSession() {
  std::string reply = Command("FINISHED");
  if (!reply.empty() && reply.back() == '\n') reply.pop_back();
  // Drops "OK " from the front, so "OK alert localhost" becomes "alert localhost".
  return reply.substr(3);
}

void ForgetFinishedSessions() { Command("FORGET"); }

}  // namespace tls_front
