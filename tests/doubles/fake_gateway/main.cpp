// fake_gateway: the scripted loopback gateway as a program.
//
//   fake_gateway --port P [--control-port C] [--script FILE] [--lifetime SECONDS]
//                [-- COMMAND ARGS...]
//
// Listens on 127.0.0.1:P as the gateway (P = 0: any free port, the gateway's own;
// the tests of the built-in endpoint give its fixed port) and on 127.0.0.1:C for
// control commands (C = 0 or absent: any free port). --script sets the reply for connections that
// have no script of their own (see Script.h for the format). With a COMMAND it is
// a wrapper: the gateway is listening before the command starts, the command finds
// the control port in MIVORA_FAKE_GATEWAY_CONTROL and, on a port of its own, the
// gateway in MIVORA_TEST_SERVIDOR ("127.0.0.1:port", for [CONEXAO] SERVIDOR), and the program ends with the
// command's exit status. Without one it serves until a QUIT command or the
// lifetime (default 600 s) runs out.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/GatewayControl.h"
#include "fake_gateway/ProgramOptions.h"
#include "fake_gateway/RunCommand.h"

namespace {

int Usage() {
  std::cerr << "usage: fake_gateway --port P [--control-port C] [--script FILE] [--lifetime SECONDS]"
               " [-- COMMAND ARGS...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = fake_gateway::ParseOptions(argc, argv, {"--port", "--control-port", "--lifetime", "--script"});
  if (!options) return Usage();
  const long port = options->Number("--port", -1);
  const long controlPort = options->Number("--control-port", 0);
  const long lifetime = options->Number("--lifetime", 600);
  const std::string scriptFile = options->Text("--script");
  const std::vector<char*>& command = options->command;
  if (port < 0 || port > 65535 || controlPort < 0 || controlPort > 65535 || lifetime <= 0) return Usage();
  signal(SIGPIPE, SIG_IGN);

  try {
    fake_gateway::FakeGateway gateway(static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(controlPort));
    if (!scriptFile.empty()) {
      std::ifstream file(scriptFile, std::ios::binary);
      if (!file) throw std::runtime_error("cannot read " + scriptFile);
      std::ostringstream text;
      text << file.rdbuf();
      gateway.SetDefault(fake_gateway::Script::Parse(text.str()));
    }
    std::cerr << "fake_gateway: gateway on 127.0.0.1:" << gateway.port()
              << ", control on 127.0.0.1:" << gateway.controlPort() << "\n";
    if (!command.empty()) {
      setenv(fake_gateway::kControlPortVariable, std::to_string(gateway.controlPort()).c_str(), 1);
      if (const std::string server = gateway.Server(); !server.empty()) {
        setenv(fake_gateway::kServerVariable, server.c_str(), 1);
      }
      return fake_gateway::RunCommand(command, "fake_gateway");
    }
    gateway.WaitForQuit(std::chrono::seconds(lifetime));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "fake_gateway: " << error.what() << "\n";
    return 1;
  }
}
