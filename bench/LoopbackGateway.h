#pragma once
// The smallest gateway the benchmark can talk to: one thread on 127.0.0.1 that
// reads each request head, answers one fixed reply and closes, so that all the
// clients measured pay the same server cost and only their own differs.
#include <atomic>
#include <string>
#include <thread>

namespace bench {

class LoopbackGateway {
 public:
  LoopbackGateway(unsigned short port, std::string reply);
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
  std::thread thread_;
};

}  // namespace bench
