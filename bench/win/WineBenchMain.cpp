// The Wine side of the benchmark: a 32-bit Windows host that loads the real
// Mivora.dll and times one complete SendSMS against raw Winsock (with and without
// the file read and the bounds of a careful client), WinHTTP and WinINet, in one
// process, interleaved: every repetition runs a batch of each client, in an order
// that rotates from one repetition to the next. Then a threaded run: many threads
// calling at once, SendSMS against the raw clients, in calls per second. Prints
// each ratio with its spread over the repetitions. Not a test: bench/run.sh runs
// it against bench/native's gateway, a Linux process beside Wine.
//   mivora_wine_bench [--clients sendsms,raw,raw-file,winhttp,wininet] [--reps 15]
//                     [--calls 200] [--threads 16] [--thread-reps 7] [--thread-calls 40]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WinClients.h"
#include "common/Spread.h"

namespace {

constexpr unsigned short kPort = MIVORA_GATEWAY_PORT;

struct Options {
  std::vector<std::string> clients{"sendsms", "raw", "raw-file", "winhttp", "wininet"};
  int reps = 15;
  int calls = 200;
  int threads = 16;
  int threadReps = 7;
  int threadCalls = 40;
};

// Options come in name and value pairs, so i steps by 2; a pair with a name outside this list
// throws, and main returns 1.
Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--clients") {
      // The given list replaces the default one, and its order is the order of the first
      // repetition and of the printed lines.
      options.clients.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) options.clients.push_back(item);
    } else if (name == "--reps") {
      options.reps = std::atoi(value.c_str());
    } else if (name == "--calls") {
      options.calls = std::atoi(value.c_str());
    } else if (name == "--threads") {
      options.threads = std::atoi(value.c_str());
    } else if (name == "--thread-reps") {
      options.threadReps = std::atoi(value.c_str());
    } else if (name == "--thread-calls") {
      options.threadCalls = std::atoi(value.c_str());
    } else {
      throw std::runtime_error("unknown option " + name);
    }
  }
  return options;
}

std::wstring ProgramFolder() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A fresh working directory holding the account's Mivora.ini, entered for the run.
class WorkDir {
 public:
  WorkDir() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two processes running at once in separate folders.
    path_ = std::wstring(temp) + L"mivora-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
    const HANDLE file = CreateFileW((path_ + L"\\Mivora.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const char ini[] = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=conta\r\nSENHA=s3nha\r\nFROM=Loja\r\n";
    DWORD written = 0;
    WriteFile(file, ini, sizeof ini - 1, &written, nullptr);
    CloseHandle(file);
    // RawClient's ReadIni opens the file by a relative path, so the clients must run while this is
    // the current directory.
    SetCurrentDirectoryW(path_.c_str());
  }
  ~WorkDir() {
    // Order matters: Windows does not remove a directory that is a process's current one, nor one
    // that still holds a file, so step out, delete, then remove.
    SetCurrentDirectoryW(ProgramFolder().c_str());
    DeleteFileW((path_ + L"\\Mivora.ini").c_str());
    RemoveDirectoryW(path_.c_str());
  }

 private:
  std::wstring path_;
};

// The full path makes the load independent of the current directory, which main has already moved
// to WorkDir. The module is never freed, so the returned pointer stays valid until the process
// ends.
mivora_send_fn LoadSendSms() {
  const HMODULE module = LoadLibraryW((ProgramFolder() + L"Mivora.dll").c_str());
  if (module == nullptr) throw std::runtime_error("LoadLibrary(Mivora.dll) failed");
  auto send = reinterpret_cast<mivora_send_fn>(reinterpret_cast<void*>(GetProcAddress(module, "SendSMS")));
  if (send == nullptr) throw std::runtime_error("Mivora.dll has no SendSMS");
  return send;
}

// raw and raw-file share a class and differ only in the flag for the file read and time limits.
// main builds the listed clients before the first timing, so an unknown name ends the run before
// anything is measured.
std::unique_ptr<winbench::Client> MakeClient(const std::string& name, mivora_send_fn send) {
  if (name == "sendsms") return std::make_unique<winbench::SendSmsClient>(send);
  if (name == "raw") return std::make_unique<winbench::RawClient>(kPort, false);
  if (name == "raw-file") return std::make_unique<winbench::RawClient>(kPort, true);
  if (name == "winhttp") return std::make_unique<winbench::WinHttpClient>(kPort);
  if (name == "wininet") return std::make_unique<winbench::WinInetClient>(kPort);
  throw std::runtime_error("unknown client " + name);
}

const char* Label(const std::string& name, bool threaded) {
  if (name == "raw") return threaded ? "raw Winsock (target >= 0.85)" : "raw Winsock";
  if (name == "raw-file") {
    return threaded ? "raw Winsock + Mivora.ini read, bounded connect/read"
                    : "raw Winsock + Mivora.ini read, bounded connect/read (target <= 1.05)";
  }
  if (name == "winhttp") return "WinHTTP, session reused (target < 1)";
  if (name == "wininet") return "WinINet, session reused (target < 1)";
  // The pointer is into the caller's string and is good only while that string lives.
  return name.c_str();
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // Divided as doubles: an integer division would cut a batch shorter than a second to 0.
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Microseconds per call of one batch.
double TimeBatch(winbench::Client& client, int calls) {
  // Batch setup stays outside the clock. A failed call closes the batch before throwing, so
  // BeginBatch and EndBatch stay paired. With 200 calls in 0.05 s the result is 0.05 * 1e6 / 200 =
  // 250.
  client.BeginBatch();
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < calls; ++i) {
    if (!client.Call()) {
      client.EndBatch();
      throw std::runtime_error("a call did not get the expected answer: " + client.Failure());
    }
  }
  QueryPerformanceCounter(&end);
  client.EndBatch();
  return Seconds(start, end) * 1e6 / calls;
}

// Calls per second of `threads` threads, each with its own client, all released at once.
double TimeThreads(const std::string& name, mivora_send_fn send, int threads, int calls) {
  std::vector<std::unique_ptr<winbench::Client>> clients;
  // New clients for each run, one per thread, so no two threads use the same client object; they
  // are built before the clock starts.
  for (int t = 0; t < threads; ++t) clients.push_back(MakeClient(name, send));
  clients.front()->BeginBatch();  // Winsock for the raw clients' threads, held around the run
  std::atomic<bool> go{false};
  std::atomic<int> failed{0};
  // One slot per thread, sized up front, so workers write without a lock and the slots are read
  // only after the joins.
  std::vector<std::string> failures(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < calls; ++i) {
        if (!clients[t]->Call()) {
          ++failed;
          failures[t] = clients[t]->Failure();
        }
      }
    });
  }
  LARGE_INTEGER start, end;
  // The threads already exist and wait on go, so their creation is left out of the time; the clock
  // is read before the release, so no call runs untimed.
  QueryPerformanceCounter(&start);
  go = true;
  for (std::thread& worker : workers) worker.join();
  QueryPerformanceCounter(&end);
  clients.front()->EndBatch();
  // Reported, not fatal: a failure that only concurrency brings out is itself a finding.
  if (failed > 0) {
    std::printf("  %s: %d of %d calls failed, for one: ", name.c_str(), failed.load(), threads * calls);
    for (const std::string& failure : failures) {
      if (failure.empty()) continue;
      // Keeps a multi-line failure on one line: a carriage return is dropped and a line feed
      // becomes a space.
      for (const char c : failure) std::printf("%s", c == '\r' ? "" : c == '\n' ? " " : std::string(1, c).c_str());
      break;
    }
    std::printf("\n");
  }
  // 16 threads of 40 calls in 0.32 s give 640 / 0.32 = 2000. Failed calls are part of the count.
  return threads * calls / Seconds(start, end);
}

// The ratio is sendsms over the peer: with times a value below 1 means SendSMS was faster, with
// rates a value above 1 does. Without sendsms among the clients nothing is printed.
void PrintRatios(const std::map<std::string, std::vector<double>>& values, const std::vector<std::string>& peers,
                 bool threaded) {
  const auto ours = values.find("sendsms");
  if (ours == values.end()) return;
  for (const std::string& peer : peers) {
    const auto theirs = values.find(peer);
    if (peer == "sendsms" || theirs == values.end()) continue;
    std::printf("  %-72s %s\n", Label(peer, threaded),
                bench::Describe(bench::SpreadOf(bench::Ratios(ours->second, theirs->second))).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = Parse(argc, argv);
    // Declared before the clients, so it is destroyed after them, and on an exception the folder
    // is removed before the catch block prints.
    const WorkDir workDir;
    const mivora_send_fn send = LoadSendSms();
    std::map<std::string, std::unique_ptr<winbench::Client>> clients;
    for (const std::string& name : options.clients) clients[name] = MakeClient(name, send);

    std::printf("Wine, one process, %d repetitions of %d calls per client, interleaved (clients: ", options.reps,
                options.calls);
    for (const std::string& name : options.clients) std::printf("%s ", name.c_str());
    std::printf(")\n");
    for (const std::string& name : options.clients) TimeBatch(*clients[name], 20);  // first calls load DLLs
    std::map<std::string, std::vector<double>> times;
    const std::size_t count = options.clients.size();
    for (int rep = 0; rep < options.reps; ++rep) {
      for (std::size_t k = 0; k < count; ++k) {
        // With five clients repetition 0 runs 0 1 2 3 4 and repetition 1 runs 1 2 3 4 0, so over
        // five repetitions each client takes each place once and drift is shared out.
        const std::string& name = options.clients[(k + rep) % count];
        times[name].push_back(TimeBatch(*clients[name], options.calls));
      }
    }
    std::printf("per call (us):\n");
    for (const std::string& name : options.clients) {
      std::printf("  %-10s %s\n", name.c_str(), bench::Describe(bench::SpreadOf(times[name])).c_str());
    }
    std::printf("SendSMS / peer, time per call, per repetition:\n");
    PrintRatios(times, options.clients, false);

    if (options.threads > 0) {
      std::vector<std::string> threaded;
      for (const std::string& name : options.clients) {
        if (name == "sendsms" || name == "raw" || name == "raw-file") threaded.push_back(name);
      }
      // A ratio needs two sides, so a single client is not run threaded.
      if (threaded.size() > 1) {
        std::map<std::string, std::vector<double>> rates;
        // Warm-up of 5 calls per thread; its rates are not kept.
        for (const std::string& name : threaded) TimeThreads(name, send, options.threads, 5);
        for (int rep = 0; rep < options.threadReps; ++rep) {
          for (std::size_t k = 0; k < threaded.size(); ++k) {
            const std::string& name = threaded[(k + rep) % threaded.size()];
            rates[name].push_back(TimeThreads(name, send, options.threads, options.threadCalls));
          }
        }
        std::printf("\n%d threads at once, %d calls each, %d repetitions, calls per second:\n", options.threads,
                    options.threadCalls, options.threadReps);
        for (const std::string& name : threaded) {
          std::printf("  %-10s %s\n", name.c_str(), bench::Describe(bench::SpreadOf(rates[name])).c_str());
        }
        std::printf("SendSMS throughput / peer throughput, per repetition:\n");
        PrintRatios(rates, threaded, true);
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "mivora_wine_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
