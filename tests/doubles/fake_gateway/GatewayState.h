#pragma once
// Inside the fake gateway (see FakeGateway.h): its state and the jobs that share
// it, each in a file of its own: the acceptor and the modes (FakeGateway.cpp),
// serving one connection by its script (Connection.cpp), and the control channel
// (ControlChannel.cpp).
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/PosixSocket.h"
#include "fake_gateway/Script.h"

namespace fake_gateway {

using Clock = std::chrono::steady_clock;

// What one connection may make the gateway keep or send, so no script can exhaust the machine.
inline constexpr std::size_t kMaxRecordedBytes = 16 * 1024 * 1024;
inline constexpr std::uint64_t kMaxRepeatedBytes = 1ull << 30;
// A repeated pattern goes out in whole copies of about this many bytes per write, so
// that an endless stream comes faster than any client takes it, however small the
// pattern: the client's own limits must be what ends it, never its clock.
inline constexpr std::size_t kRepeatWriteBytes = 64 * 1024;
// A control client that stalls cannot hold the gateway up for long.
inline constexpr int kControlTimeoutMs = 5000;
inline constexpr std::size_t kMaxControlPayload = 16 * 1024 * 1024;

// The reply for connections nobody scripted.
Script NoScript();

struct FakeGateway::State {
  enum class Mode { kListening, kRefusing, kStalled };
  enum class Wait { kReady, kStopped, kExpired };

  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  std::uint16_t port;
  bool ownPort;  // bound to any free port (asked for 0), not to a fixed one
  std::uint16_t controlPort = 0;
  // "127.0.0.1:port" on a port of its own; empty on a fixed one.
  std::string Server() const { return ownPort ? "127.0.0.1:" + std::to_string(port) : std::string(); }
  Fd stopRead, stopWrite;  // written once at the end: every wait sees it
  Fd wakeRead, wakeWrite;  // tells the acceptor to look at the wanted mode

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Script> queue;
  Script fallback = NoScript();
  std::vector<std::shared_ptr<std::string>> records;
  Mode wanted = Mode::kListening;
  Mode actual = Mode::kListening;
  bool quit = false;

  // Owned by the acceptor thread.
  Fd listener;
  Fd held;  // while refusing: the port, bound and not listening
  Fd control;
  std::vector<Fd> fillers;
  std::list<std::unique_ptr<Connection>> connections;
  std::thread acceptor;

  explicit State(std::uint16_t p);

  // The acceptor and the modes (FakeGateway.cpp).
  void AcceptLoop();
  void Wake();
  void ChangeMode(Mode mode);
  void ApplyMode(Mode mode);  // on the acceptor thread only
  void Reap();
  // Waits for events on fd (or only for the stop, or the time, when fd < 0).
  Wait WaitFor(int fd, short events, Clock::time_point until);

  // One connection, served by its script on a thread of its own (Connection.cpp).
  void StartConnection(Fd fd);
  void Serve(Fd connection, Script script, std::shared_ptr<std::string> record);
  // Runs the script's steps; false when the connection is finished with already.
  bool RunSteps(int fd, const Script& script, std::string& record, Clock::time_point until);
  void Record(std::string& record, const char* bytes, std::size_t size);
  // One read into the record; false once the peer closed, on an error, the stop or the time.
  bool ReadMore(int fd, std::string& record, Clock::time_point until);
  bool SendAll(int fd, std::string_view bytes, Clock::time_point until);
  bool Sleep(int milliseconds, Clock::time_point until);

  // The control channel: one command per connection (ControlChannel.cpp).
  void HandleControl(Fd fd);
  std::string ControlReply(int fd);
};

}  // namespace fake_gateway
