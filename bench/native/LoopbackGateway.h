#pragma once
// The smallest gateway the benchmark can talk to: threads on 127.0.0.1 that each
// accept a connection, read its request head, answer one fixed reply and close, so
// that all the clients measured pay the same server cost and only their own differs.
// It runs in a process of its own (GatewayMain.cpp), apart from every measured client.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class LoopbackGateway {
 public:
  LoopbackGateway(unsigned short port, std::string reply, unsigned threads = 1);
  ~LoopbackGateway();
  LoopbackGateway(const LoopbackGateway&) = delete;
  LoopbackGateway& operator=(const LoopbackGateway&) = delete;

  unsigned long long requests() const { return requests_.load(); }

 private:
  void Serve();

  int listener_ = -1;
  std::string reply_;
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned long long> requests_{0};
  std::vector<std::thread> threads_;
};

}  // namespace bench
