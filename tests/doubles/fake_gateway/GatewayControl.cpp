#include "fake_gateway/GatewayControl.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/Socket.h"

namespace fake_gateway {
namespace {

// Applies once to the connect and again to sending and receiving together.
constexpr std::chrono::milliseconds kTimeout{10000};

std::string WithPayload(std::string_view verb, std::string_view payload) {
  // The length tells the gateway where the payload ends: "PUSH" with "hello" becomes "PUSH
  // 5\nhello".
  return std::string(verb) + " " + std::to_string(payload.size()) + "\n" + std::string(payload);
}

std::size_t ReadNumber(std::string_view& text) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) throw std::runtime_error("control channel: truncated reply");
  const std::size_t value = std::strtoull(std::string(text.substr(0, end)).c_str(), nullptr, 10);
  // Moves the caller's view past the line feed, so that calls in a row walk through the reply.
  text.remove_prefix(end + 1);
  return value;
}

}  // namespace

GatewayControl::GatewayControl(std::uint16_t controlPort) : port_(controlPort) {}

std::uint16_t GatewayControl::PortFromEnvironment() {
  const char* value = std::getenv(kControlPortVariable);
  // An empty variable counts as not set.
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(kControlPortVariable) + " is not set: run the tests under fake_gateway");
  }
  return static_cast<std::uint16_t>(std::strtoul(value, nullptr, 10));
}

std::string GatewayControl::Command(std::string_view request) {
  std::string reply;
  // Kept up to date before each stage so that the error text can say which one failed.
  const char* phase = "connect";
  try {
    platform::TcpConnection connection("127.0.0.1", port_, kTimeout);
    const platform::Deadline deadline = std::chrono::steady_clock::now() + kTimeout;
    phase = "send";
    connection.SendAll(request, deadline);
    phase = "receive";
    char buffer[8192];
    while (const std::size_t got = connection.Receive(buffer, sizeof buffer, deadline)) reply.append(buffer, got);
  } catch (const platform::SocketError& error) {
    throw std::runtime_error("control channel: " + std::string(phase) + " failed with socket error " +
                             std::to_string(error.number()) + " after " + std::to_string(reply.size()) + " bytes");
  } catch (const platform::SocketTimeout&) {
    throw std::runtime_error("control channel: " + std::string(phase) + " timed out after " +
                             std::to_string(reply.size()) + " bytes");
  }
  // Searching backward from position 0 can match only at the very start, which makes this a prefix
  // test.
  if (reply.rfind("OK", 0) != 0) throw std::runtime_error("control channel: " + reply);
  const std::size_t lineEnd = reply.find('\n');
  // Drops just the "OK" and keeps the line feed, which ReadNumber needs: "OK 1\n3\nGET" becomes "
  // 1\n3\nGET". strtoull skips the leading space.
  return lineEnd == std::string::npos ? std::string() : reply.substr(2, lineEnd - 2) + reply.substr(lineEnd);
}

void GatewayControl::Push(const Script& script) { Command(WithPayload("PUSH", script.ToText())); }
void GatewayControl::SetDefault(const Script& script) { Command(WithPayload("DEFAULT", script.ToText())); }
void GatewayControl::Clear() { Command("CLEAR\n"); }
void GatewayControl::Refuse() { Command("REFUSE\n"); }
void GatewayControl::Stall() { Command("STALL\n"); }
void GatewayControl::Listen() { Command("LISTEN\n"); }
void GatewayControl::Quit() { Command("QUIT\n"); }

std::string GatewayControl::Server() {
  if (!server_) {
    std::string reply = Command("SERVER\n");  // " 127.0.0.1:<port>\n", or " \n"
    while (!reply.empty() && (reply.front() == ' ' || reply.back() == '\n' || reply.back() == ' ')) {
      if (reply.front() == ' ')
        reply.erase(0, 1);
      else
        reply.pop_back();
    }
    server_ = reply;
  }
  return *server_;
}

std::vector<std::string> GatewayControl::Requests() {
  const std::string reply = Command("REQUESTS\n");  // " <count>\n" then "<n>\n<n bytes>" each
  // A view into reply, which must therefore outlive the loop; the requests themselves are copied
  // out.
  std::string_view rest = reply;
  const std::size_t count = ReadNumber(rest);
  std::vector<std::string> requests;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size = ReadNumber(rest);
    // Must come before the view is cut: substr would quietly shorten the request, and
    // remove_prefix past the end is undefined.
    if (size > rest.size()) throw std::runtime_error("control channel: truncated request");
    requests.emplace_back(rest.substr(0, size));
    rest.remove_prefix(size);
  }
  return requests;
}

}  // namespace fake_gateway
