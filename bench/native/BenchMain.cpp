// One complete SendSMS against its floor and its peers over loopback: the floor (the
// bare socket client that reads Mivora.ini and bounds its waits as the library
// does), the bare blocking client without the file, and libcurl with a reused
// handle. Each peer runs in adjacent pairs with SendSMS (bench/common/Pairs.h);
// each ratio is printed with its spread over the pairs. Not a test: bench/run.sh
// runs it against mivora_bench_gateway, a process of its own.
//   mivora_bench [--reps 15] [--calls 1000]
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clients.h"
#include "WorkDir.h"
#include "common/Pairs.h"
#include "common/Spread.h"

namespace {

struct Options {
  int reps = 15;
  int calls = 1000;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc) throw std::runtime_error("no value for " + name);
    const int value = std::atoi(argv[i + 1]);
    if (value <= 0) throw std::runtime_error("not a count: " + name + " " + argv[i + 1]);
    if (name == "--reps") {
      options.reps = value;
    } else if (name == "--calls") {
      options.calls = value;
    } else {
      throw std::runtime_error("unknown option " + name);
    }
  }
  return options;
}

// Microseconds per call of one batch.
double TimeBatch(bench::Clients& clients, const std::string& name, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    if (!clients.Call(name)) throw std::runtime_error(name + ": a call did not get the expected answer");
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / calls;
}

const char* Label(const std::string& peer) {
  if (peer == "raw-file") return "floor: raw socket + Mivora.ini read, bounded connect/receive (target <= 1.08)";
  if (peer == "raw") return "raw socket, blocking, no file (less work than a call)";
  return "libcurl, reused handle, new connection per request (target < 1)";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = Parse(argc, argv);
    if (!bench::IsLoopbackGateway()) {
      std::fprintf(stderr, "this build talks to %s, not to loopback: use a test build\n", MIVORA_GATEWAY_HOST);
      return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    {
      const bench::WorkDir workDir;
      bench::Clients clients(MIVORA_GATEWAY_PORT);
      const std::vector<std::string> peers{"raw-file", "raw", "curl-reused"};
      TimeBatch(clients, "sendsms", 50);  // the first calls fault in code and data
      for (const std::string& peer : peers) TimeBatch(clients, peer, 50);
      std::printf("native, %d repetitions; in each, every peer in an adjacent pair with SendSMS, %d calls a side\n",
                  options.reps, options.calls);
      const auto figures = bench::RunPairs("sendsms", peers, options.reps, [&](const std::string& name) {
        return TimeBatch(clients, name, options.calls);
      });
      std::vector<double> ours;
      for (const auto& [peer, pair] : figures) ours.insert(ours.end(), pair.ours.begin(), pair.ours.end());
      std::printf("per call (us):\n  %-12s %s\n", "sendsms", bench::Describe(bench::SpreadOf(ours), "batches").c_str());
      for (const std::string& peer : peers) {
        std::printf("  %-12s %s\n", peer.c_str(),
                    bench::Describe(bench::SpreadOf(figures.at(peer).theirs), "batches").c_str());
      }
      std::printf("SendSMS / peer, time per call, per adjacent pair:\n");
      for (const std::string& peer : peers) {
        std::printf("  %-78s %s\n", Label(peer), bench::Describe(bench::SpreadOf(figures.at(peer).ratios)).c_str());
      }
    }
    curl_global_cleanup();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "mivora_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
