/*
 * Turns the command line into one Options value and builds the text for --help. ParseOptions walks
 * the arguments once, left to right, and the small helpers before it check a single value each.
 * They throw UsageError on bad input, so a caller gets either a complete Options or an exception.
 * Scenario names are resolved during parsing, and Options then carries pointers into the scenario
 * table. Reply files are also read here, while the name given to --record is only stored.
 */
#include "simulator/Options.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace simulator {
namespace {

// Accepts decimal digits only, so a sign, a space or a hex prefix is refused. Both bounds end in
// UsageError: for --port, 65535 passes and 65536 is too large.
std::uint64_t Number(const std::string& option, const std::string& text, std::uint64_t maximum) {
  // The limit of 19 characters keeps std::stoull from overflowing: the largest such text,
  // 9999999999999999999, is still below 2^64. Leading zeros count towards the 19.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) {
    throw UsageError(option + " takes a whole number, not \"" + text + "\"");
  }
  const std::uint64_t value = std::stoull(text);
  if (value > maximum) throw UsageError(option + " " + text + " is too large");
  return value;
}

std::string FileContent(const std::string& option, const std::string& path) {
  // Binary mode keeps CR LF pairs as they are on Windows, so a stored response goes out byte for
  // byte. An empty file gives an empty string, not an error.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError(option + ": cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The reference points into the static scenario table, so callers may keep its address for the
// life of the program.
const Scenario& ScenarioOption(const std::string& option, const std::string& name) {
  const Scenario* scenario = ScenarioNamed(name);
  if (scenario == nullptr) throw UsageError(option + ": no scenario named \"" + name + "\" (see --help)");
  return *scenario;
}

}  // namespace

// An option given twice keeps its last value, and --reply, --reply-file and --raw-response share
// one field, so the last of the three wins. A bad argument throws at once, even after --help,
// which only sets a flag.
Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Takes the next argument and moves the loop's index past it, so a value is not read as an
    // option itself: "--user --once" sets the user to "--once". Each call consumes one argument,
    // so a branch must call it just once. option stays bound to the element it started from, which
    // keeps the error messages right.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
      return arguments[++i];
    };
    if (option == "--") {
      // The + 1 skips the "--" itself. Everything after it belongs to the command, even words that
      // look like the simulator's own options.
      options.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      if (options.command.empty()) throw UsageError("-- needs a command to run");
      break;
    } else if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--port") {
      // 0 is let through on purpose: it asks for a free port.
      options.port = static_cast<unsigned short>(Number(option, value(), std::numeric_limits<unsigned short>::max()));
    } else if (option == "--user") {
      options.account.user = value();
    } else if (option == "--password") {
      options.account.password = value();
    } else if (option == "--credit") {
      // A credit of 0 is a set value and differs from the empty optional, which means unlimited.
      options.account.credit = Number(option, value(), std::numeric_limits<std::uint64_t>::max());
    } else if (option == "--unavailable") {
      options.account.unavailable = true;
    } else if (option == "--reply") {
      options.reply = {ReplyOverride::Kind::Body, value(), "--reply"};
    } else if (option == "--reply-file") {
      // The path is kept in a variable because it is needed twice, to read the file and to name
      // the source in the report.
      const std::string& path = value();
      options.reply = {ReplyOverride::Kind::Body, FileContent(option, path), path};
    } else if (option == "--raw-response") {
      const std::string& path = value();
      options.reply = {ReplyOverride::Kind::RawResponse, FileContent(option, path), path};
    } else if (option == "--scenario") {
      options.scenario = &ScenarioOption(option, value());
    } else if (option == "--sequence") {
      // A second --sequence replaces the first instead of adding to it.
      options.sequence.clear();
      const std::string& list = value();
      // With "-1,silent" (9 characters) the items start at 0 and 3, then start becomes 10 and the
      // loop ends. The <= matters: an empty list or a trailing comma yields an empty item, which
      // ScenarioOption refuses, where < would pass over it.
      for (std::size_t start = 0; start <= list.size();) {
        // std::min turns npos into the end of the list for the last item. Without it comma + 1
        // would wrap to 0 and the loop would start over.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        options.sequence.push_back(&ScenarioOption(option, list.substr(start, comma - start)));
        start = comma + 1;
      }
    } else if (option == "--delay") {
      // The maximum of 600000 ms is ten minutes and fits a 32-bit long, so the cast loses nothing.
      options.delayMs = static_cast<long>(Number(option, value(), 600000));
    } else if (option == "--record") {
      options.record = value();
      // An empty name stands for no record in Options, so accepting it would silently drop the
      // record.
      if (options.record.empty()) throw UsageError("--record needs a file name");
    } else if (option == "--count") {
      options.count = Number(option, value(), std::numeric_limits<std::uint64_t>::max());
      // Serve stops once the served requests reach the count, so 0 would end it before the first
      // request.
      if (*options.count == 0) throw UsageError("--count must be at least 1");
    } else if (option == "--once") {
      options.count = 1;
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  return options;
}

// The default port, the default delay and the scenario table are inserted from their definitions
// and follow any change there. The other values, such as the demo account and the first message id
// 100001, are typed into the text and must be changed by hand along with Gateway.h.
std::string HelpText() {
  return "usage: mivora-simulator [options] [-- COMMAND [ARGS...]]\n"
         "\n"
         "A stand-in for the SMS gateway on 127.0.0.1, for testing a host program without\n"
         "spending credit. It answers GET /api/Mivora/?usuario=&senha=&de=&para=&texto= as\n"
         "the gateway does and prints every message it receives, decoded. Connections are\n"
         "served at the same time, one request each. The same program runs on Linux and,\n"
         "as mivora-simulator.exe, on Windows.\n"
         "\n"
         "  --port N            listen on 127.0.0.1:N (default " +
         std::to_string(kDefaultPort) +
         ", the demo build's port,\n"
         "                      or $MIVORA_SIMULATOR_PORT when set; 0: any free port,\n"
         "                      which a -- COMMAND finds in $MIVORA_TEST_SERVIDOR)\n"
         "  --user NAME         the account's user name (default demo)\n"
         "  --password PASS     the account's password (default demo)\n"
         "  --credit N          accept N messages, then answer -7 (default unlimited)\n"
         "  --unavailable       answer -5 to every message\n"
         "  --reply TEXT        answer every request with status 200 and TEXT as the body\n"
         "  --reply-file FILE   the same with the bytes of FILE as the body\n"
         "  --raw-response FILE send the bytes of FILE as the whole response (status line,\n"
         "                      headers, body), then close the connection\n"
         "  --scenario NAME     play the scenario NAME (table below) for every request\n"
         "  --sequence A,B,...  play scenario A for the first request, B for the second, ...;\n"
         "                      after the last one the usual replies come back\n"
         "  --delay MS          the wait of the delay scenario (default " +
         std::to_string(kDefaultDelayMs) +
         " ms)\n"
         "  --record FILE       write one JSON object per request to FILE, one per line: what\n"
         "                      arrived (request line, headers, decoded query; the password\n"
         "                      as \"***\" and whether it matched) and what was done with it\n"
         "  --count N           stop after N requests; --once is --count 1. With a COMMAND\n"
         "                      the command's end is what stops the simulator\n"
         "  -- COMMAND ARGS     run COMMAND once listening, serve every request it makes\n"
         "                      until it ends, then exit with its exit status\n"
         "\n"
         "What decides a reply, first match wins: the next --sequence item; --scenario;\n"
         "--reply, --reply-file or --raw-response; a magic destination number (para) from the\n"
         "table below, whatever the account; then the gateway's rules:\n"
         "  -5  --unavailable was given\n"
         "  -8  usuario or senha differ from --user and --password\n"
         "  -2  para is not 10 or 11 digits\n"
         "  -4  para is not a mobile number (area code starting with 0, or a subscriber\n"
         "      number not starting with 6 to 9, such as the landline 1133334444)\n"
         "  -3  texto is empty or blank\n"
         "  -7  the --credit is used up\n"
         "  otherwise a message id of six digits, counting from 100001\n"
         "\n"
         "Magic destination numbers and scenarios, with what Mivora.dll's SendSMS then gives:\n" +
         ScenarioTable() +
         "silent holds the connection until the client gives up (the library's read\n"
         "timeout); a refused connection (\"Socket Error # 10061\") is what a stopped\n"
         "simulator gives.\n"
         "Values are decoded as a web form: \"+\" is a space, %XX is the byte XX.\n";
}

}  // namespace simulator
