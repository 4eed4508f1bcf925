// tls_front: the TLS test gateway as a program, in front of a plain fake gateway.
//
//   tls_front --port P --upstream U --certs DIR [--control-port C] [--mode NAME] -- COMMAND ARGS...
//
// Listens on 127.0.0.1:P for TLS, relays to 127.0.0.1:U (U = 0: the port of the
// fake gateway this runs under, from its MIVORA_TEST_SERVIDOR, which the command
// then does not see: its gateway is this front), and takes MODE commands on
// 127.0.0.1:C (any free port when absent), which the command finds in
// MIVORA_TLS_FRONT_CONTROL. Starts in the mode NAME (TlsFront.h; default valid). Runs
// the command and ends with its exit status.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "fake_gateway/ProgramOptions.h"
#include "fake_gateway/RunCommand.h"
#include "tls/FrontControl.h"
#include "tls/TlsFront.h"

namespace {

int Usage() {
  std::cerr << "usage: tls_front --port P --upstream U --certs DIR [--control-port C] [--mode NAME] -- COMMAND "
               "ARGS...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options =
      fake_gateway::ParseOptions(argc, argv, {"--port", "--upstream", "--control-port", "--certs", "--mode"});
  if (!options) return Usage();
  const long port = options->Number("--port", -1);
  long upstream = options->Number("--upstream", -1);
  const long controlPort = options->Number("--control-port", 0);
  const std::string certs = options->Text("--certs");
  tls_front::Mode mode = tls_front::Mode::kValid;
  if (options->Has("--mode") && !tls_front::ParseMode(options->Text("--mode"), mode)) return Usage();
  std::vector<char*> command = options->command;
  if (upstream == 0) {
    const char* server = std::getenv("MIVORA_TEST_SERVIDOR");
    const char* colon = server == nullptr ? nullptr : std::strrchr(server, ':');
    upstream = colon == nullptr ? -1 : std::strtol(colon + 1, nullptr, 10);
    unsetenv("MIVORA_TEST_SERVIDOR");
  }
  if (port <= 0 || port > 65535 || upstream <= 0 || upstream > 65535 || controlPort < 0 || controlPort > 65535 ||
      certs.empty() || command.empty()) {
    return Usage();
  }
  signal(SIGPIPE, SIG_IGN);
  try {
    tls_front::TlsFront front(static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(upstream), certs, true,
                              static_cast<std::uint16_t>(controlPort));
    front.SetMode(mode);
    std::cerr << "tls_front: TLS on 127.0.0.1:" << port << " to 127.0.0.1:" << upstream
              << ", control on 127.0.0.1:" << front.controlPort() << "\n";
    setenv(tls_front::kControlPortVariable, std::to_string(front.controlPort()).c_str(), 1);
    return fake_gateway::RunCommand(command, "tls_front");
  } catch (const std::exception& error) {
    std::cerr << "tls_front: " << error.what() << "\n";
    return 1;
  }
}
