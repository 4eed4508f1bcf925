// The Wine side of the benchmark: a 32-bit Windows host that loads the real
// Mivora.dll and times one complete SendSMS against raw Winsock (with and without
// the file read and the bounds of the library's own steps), WinHTTP and WinINet, in
// one process: in every repetition each peer runs in an adjacent pair with SendSMS
// (bench/common/Pairs.h). Then a threaded run: many threads calling at once,
// SendSMS against the raw clients, in calls per second, paired the same way. Prints
// each ratio with its spread over the pairs. Not a test: bench/run.sh runs it
// against bench/native's gateway, a Linux process beside Wine.
//   mivora_wine_bench [--clients sendsms,raw,raw-file,winhttp,wininet] [--reps 15]
//                     [--calls 200] [--threads 16] [--thread-reps 7] [--thread-calls 40]
// With one client only, it makes one batch of --calls calls of it (after a warm-up)
// and prints its time: bench/run.sh counts a client's wineserver requests so.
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
#include "common/Pairs.h"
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
  if (name == "raw") return "raw Winsock, blocking, no file (less work than a call)";
  if (name == "raw-file") {
    return threaded ? "floor: raw Winsock + Mivora.ini read, the library's bounded steps"
                    : "floor: raw Winsock + Mivora.ini read, the library's bounded steps (target <= 1.05)";
  }
  if (name == "winhttp") return "WinHTTP, session reused (target < 1)";
  if (name == "wininet") return "WinINet, session reused (target < 1)";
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

// Ours and every peer's figures, then the ratio of each peer's pairs.
void PrintPairs(const std::map<std::string, bench::PairedFigures>& figures, const std::vector<std::string>& peers,
                bool threaded) {
  std::vector<double> ours;
  for (const auto& [peer, pair] : figures) ours.insert(ours.end(), pair.ours.begin(), pair.ours.end());
  std::printf("  %-10s %s\n", "sendsms", bench::Describe(bench::SpreadOf(ours), "batches").c_str());
  for (const std::string& peer : peers) {
    std::printf("  %-10s %s\n", peer.c_str(),
                bench::Describe(bench::SpreadOf(figures.at(peer).theirs), "batches").c_str());
  }
  std::printf(threaded ? "SendSMS throughput / peer throughput, per adjacent pair:\n"
                       : "SendSMS / peer, time per call, per adjacent pair:\n");
  for (const std::string& peer : peers) {
    std::printf("  %-84s %s\n", Label(peer, threaded),
                bench::Describe(bench::SpreadOf(figures.at(peer).ratios)).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = Parse(argc, argv);
    const WorkDir workDir;
    const mivora_send_fn send = LoadSendSms();
    std::map<std::string, std::unique_ptr<winbench::Client>> clients;
    for (const std::string& name : options.clients) clients[name] = MakeClient(name, send);

    std::vector<std::string> peers;
    for (const std::string& name : options.clients) {
      if (name != "sendsms") peers.push_back(name);
    }
    if (options.clients.size() == 1) {
      // One client alone, for counting what its calls cost (bench/run.sh): a warm-up, then one batch.
      winbench::Client& client = *clients.begin()->second;
      TimeBatch(client, 20);
      std::printf("%s: %.3f us per call\n", options.clients.front().c_str(), TimeBatch(client, options.calls));
      return 0;
    }
    if (clients.count("sendsms") == 0 || peers.empty()) throw std::runtime_error("--clients needs sendsms and a peer");
    std::printf(
        "Wine, one process, %d repetitions; in each, every peer in an adjacent pair with SendSMS, %d calls a "
        "side (clients: ",
        options.reps, options.calls);
    for (const std::string& name : options.clients) std::printf("%s ", name.c_str());
    std::printf(")\n");
    for (const std::string& name : options.clients) TimeBatch(*clients[name], 20);  // first calls load DLLs
    const auto times = bench::RunPairs("sendsms", peers, options.reps, [&](const std::string& name) {
      return TimeBatch(*clients[name], options.calls);
    });
    std::printf("per call (us):\n");
    PrintPairs(times, peers, false);

    if (options.threads > 0) {
      std::vector<std::string> threaded;
      for (const std::string& name : peers) {
        if (name == "raw" || name == "raw-file") threaded.push_back(name);
      }
      if (!threaded.empty()) {
        TimeThreads("sendsms", send, options.threads, 5);
        for (const std::string& name : threaded) TimeThreads(name, send, options.threads, 5);
        const auto rates = bench::RunPairs("sendsms", threaded, options.threadReps, [&](const std::string& name) {
          return TimeThreads(name, send, options.threads, options.threadCalls);
        });
        std::printf("\n%d threads at once, %d calls each, %d repetitions, calls per second:\n", options.threads,
                    options.threadCalls, options.threadReps);
        PrintPairs(rates, threaded, true);
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "mivora_wine_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
