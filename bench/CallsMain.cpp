// N complete calls of one client against the loopback gateway, for counting
// instructions under callgrind (bench/run.sh toggles collection on the client's
// own function, so the server thread and the setup are not counted).
//   mivora_bench_calls sendsms|libcurl|raw N
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Clients.h"
#include "LoopbackGateway.h"
#include "WorkDir.h"

int main(int argc, char** argv) {
  if (argc != 3 || !bench::IsLoopbackGateway()) {
    std::fprintf(stderr, "usage: %s sendsms|libcurl|raw N (in a build whose gateway is 127.0.0.1)\n", argv[0]);
    return 2;
  }
  const std::string_view client = argv[1];
  const int calls = std::atoi(argv[2]);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int good = 0;
  {
    const bench::WorkDir workDir;
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Length: 8\r\n"
        "Connection: close\r\n\r\n48151623";
    const bench::LoopbackGateway gateway(MIVORA_GATEWAY_PORT, reply);
    bench::MivoraCall call;
    const std::string url = bench::RequestUrl(MIVORA_GATEWAY_PORT);
    const std::string head = bench::RequestHead();
    for (int i = 0; i < calls; ++i) {
      if (client == "sendsms") {
        good += call.Send() == 1 ? 1 : 0;
      } else if (client == "libcurl") {
        good += bench::CurlGet(url) == "48151623" ? 1 : 0;
      } else {
        good += bench::RawGet(MIVORA_GATEWAY_PORT, head, reply.size()) == reply ? 1 : 0;
      }
    }
  }
  curl_global_cleanup();
  std::printf("%s: %d of %d calls answered as expected\n", argv[1], good, calls);
  return good == calls ? 0 : 1;
}
