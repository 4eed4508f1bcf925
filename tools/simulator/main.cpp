// mivora-simulator: the SMS gateway's side of the protocol on loopback, for
// trying and testing a host program offline.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "simulator/Exchange.h"
#include "simulator/Gateway.h"
#include "simulator/Options.h"
#include "simulator/Server.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments;
    if (const char* port = std::getenv("MIVORA_SIMULATOR_PORT"); port != nullptr && *port != '\0') {
      arguments = {"--port", port};  // the default; a --port on the command line comes later and wins
    }
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    const simulator::Options options = simulator::ParseOptions(arguments);
    if (options.help) {
      std::fputs(simulator::HelpText().c_str(), stdout);
      return 0;
    }
    simulator::Responder responder(
        simulator::Gateway(options.account), options.reply,
        simulator::ScenarioPlan{options.scenario, options.sequence, std::chrono::milliseconds(options.delayMs)});
    return simulator::Serve(options, responder);
  } catch (const simulator::UsageError& error) {
    std::fprintf(stderr, "mivora-simulator: %s\n(mivora-simulator --help explains)\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mivora-simulator: %s\n", error.what());
    return 1;
  }
}
