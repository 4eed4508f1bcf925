// The benchmark's loopback gateway as a program of its own, for both sides:
//   mivora_bench_gateway PORT THREADS
// Prints "listening" once it accepts connections and serves until SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "GatewayReply.h"
#include "LoopbackGateway.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT THREADS\n", argv[0]);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before the threads start, so they inherit it
  try {
    const bench::LoopbackGateway gateway(static_cast<unsigned short>(std::atoi(argv[1])), std::string(bench::kReply),
                                         static_cast<unsigned>(std::atoi(argv[2])));
    std::printf("listening\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    std::printf("%llu requests served\n", gateway.requests());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
