// N complete calls of one client against the loopback gateway, for counting what a
// call costs: instructions under callgrind (bench/run.sh toggles collection on the
// client's own function, so the gateway thread and the setup are not counted),
// system calls under strace (which follows only this thread: the gateway thread is
// not traced), and heap allocations, which this program counts itself and prints.
//   mivora_bench_calls sendsms|curl|curl-reused|raw|raw-file N
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AllocationCounter.h"
#include "Clients.h"
#include "LoopbackGateway.h"
#include "WorkDir.h"

int main(int argc, char** argv) {
  const std::string_view client = argc == 3 ? argv[1] : "";
  const bool known =
      client == "sendsms" || client == "curl" || client == "curl-reused" || client == "raw" || client == "raw-file";
  if (!known || !bench::IsLoopbackGateway()) {
    std::fprintf(stderr, "usage: %s sendsms|curl|curl-reused|raw|raw-file N (in a build whose gateway is 127.0.0.1)\n",
                 argv[0]);
    return 2;
  }
  const int calls = std::atoi(argv[2]);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int good = 0;
  unsigned long long allocations = 0;
  {
    const bench::WorkDir workDir;
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Length: 8\r\n"
        "Connection: close\r\n\r\n48151623";
    const bench::LoopbackGateway gateway(MIVORA_GATEWAY_PORT, reply);
    bench::MivoraCall call;
    const std::string url = bench::RequestUrl(MIVORA_GATEWAY_PORT);
    bench::CurlReused reused(url);
    const std::string head = bench::RequestHead();
    const bench::CountedScope scope;
    for (int i = 0; i < calls; ++i) {
      if (client == "sendsms") {
        good += call.Send() == 1 ? 1 : 0;
      } else if (client == "curl") {
        good += bench::CurlGet(url) == "48151623" ? 1 : 0;
      } else if (client == "curl-reused") {
        good += bench::CurlReusedGet(reused) == "48151623" ? 1 : 0;
      } else if (client == "raw") {
        good += bench::RawGet(MIVORA_GATEWAY_PORT, head, reply.size()) == reply ? 1 : 0;
      } else {
        good += bench::RawFileGet(MIVORA_GATEWAY_PORT, head, reply.size()) == reply ? 1 : 0;
      }
    }
    allocations = scope.Allocations();
  }
  curl_global_cleanup();
  std::printf("%s: %d of %d calls answered as expected; allocations per call %.2f\n", argv[1], good, calls,
              calls > 0 ? static_cast<double>(allocations) / calls : 0.0);
  return good == calls ? 0 : 1;
}
