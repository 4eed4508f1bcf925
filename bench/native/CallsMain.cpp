// N complete calls of one client against the loopback gateway (mivora_bench_gateway,
// a process of its own), for counting what a call costs: instructions under
// callgrind (bench/run.sh toggles collection on the client's own function, so the
// setup is not counted), system calls under strace, and heap allocations, which
// this program counts itself and prints.
//   mivora_bench_calls sendsms|raw-file|raw|curl-reused N
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "AllocationCounter.h"
#include "Clients.h"
#include "WorkDir.h"

int main(int argc, char** argv) {
  const std::string_view client = argc == 3 ? argv[1] : "";
  if (!bench::Clients::Known(client) || !bench::IsLoopbackGateway()) {
    std::fprintf(stderr, "usage: %s sendsms|raw-file|raw|curl-reused N (in a build whose gateway is 127.0.0.1)\n",
                 argv[0]);
    return 2;
  }
  const int calls = std::atoi(argv[2]);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int good = 0;
  unsigned long long allocations = 0;
  try {
    const bench::WorkDir workDir;
    bench::Clients clients(MIVORA_GATEWAY_PORT);
    const bench::CountedScope scope;
    for (int i = 0; i < calls; ++i) good += clients.Call(client) ? 1 : 0;
    allocations = scope.Allocations();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", argv[1], failure.what());
  }
  curl_global_cleanup();
  std::printf("%s: %d of %d calls answered as expected; allocations per call %.2f\n", argv[1], good, calls,
              calls > 0 ? static_cast<double>(allocations) / calls : 0.0);
  return good == calls ? 0 : 1;
}
