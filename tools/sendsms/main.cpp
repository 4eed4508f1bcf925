// sendsms NUMBER MESSAGE: one call of SendSMS from the command line, the way a
// host program makes it: host strings in, the outcome text copied out.
#include <cstdint>
#include <string>
#include <vector>

#include "mivora.h"
#include "sendsms/Check.h"
#include "sendsms/Host.h"
#include "sendsms/Preview.h"
#include "sendsms/SelfTest.h"
#include "sendsms/Usage.h"

namespace {

constexpr int kSent = 0;
constexpr int kNotSent = 1;
constexpr int kUsageError = 2;
constexpr int kNoLibrary = 3;

int Send(const std::u16string& number, const std::u16string& message) {
  std::u16string error;
  const auto library = sendsms::LoadLibraryBesideProgram(error);
  if (!library) {
    sendsms::WriteError(u"sendsms: cannot load " + error + u"\n");
    return kNoLibrary;
  }
  const mivora::HostText numberText(number);
  const mivora::HostText messageText(message);
  mivora_char* retorno = nullptr;  // the library's text afterwards: read, never freed
  const std::int32_t result = library->SendSMS()(numberText.get(), messageText.get(), &retorno);
  // Copied before the library is unloaded: unloading releases its texts.
  const std::u16string outcome(retorno == nullptr ? u"" : retorno,
                               static_cast<std::size_t>(mivora_text_length(retorno)));
  sendsms::WriteOut(outcome + u"\n");
  return result == 1 ? kSent : kNotSent;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments = sendsms::CommandLineArguments(argc, argv);
  if (arguments.size() == 1 && (arguments[0] == u"--help" || arguments[0] == u"-h")) {
    sendsms::WriteOut(sendsms::HelpText());
    return kSent;
  }
  if (arguments.size() == 1 && arguments[0] == u"--selftest") return sendsms::RunSelfTest();
  if (arguments.size() == 1 && arguments[0] == u"--check") return sendsms::RunCheck();
  if (arguments.size() == 1 && arguments[0] == u"--version") return sendsms::RunVersion();
  if (!arguments.empty() && arguments[0] == u"--preview") return sendsms::RunPreview(arguments);
  if (!arguments.empty() && arguments[0] == u"--") {
    arguments.erase(arguments.begin());
  } else if (!arguments.empty() && arguments[0].starts_with(u"--")) {
    sendsms::WriteError(u"sendsms: unknown option " + arguments[0] + u"\n" + sendsms::UsageText());
    return kUsageError;
  }
  if (arguments.size() != 2) {
    sendsms::WriteError(sendsms::UsageText());
    return kUsageError;
  }
  return Send(arguments[0], arguments[1]);
}
