/*
 * Describes the system from uname and gives fixed answers to the questions that only make sense on
 * Windows.
 */
#include "sendsms/SelfTestSystem.h"

#include <sys/utsname.h>

#include "text/Charsets.h"

namespace sendsms {

std::u16string SystemDescription() {
  utsname name{};
  if (uname(&name) != 0) return u"unknown";
  return text::DecodeUtf8(std::string(name.sysname) + " " + name.release + " " + name.machine + " (" + name.version +
                          ")");
}

std::optional<std::u16string> WineVersion() { return std::nullopt; }

std::u16string_view SystemTlsName() { return u"OpenSSL"; }

std::string SystemLineEnds(std::string text) { return text; }

// nullopt and not 0: 0 would say that the sockets were put to the test and stayed started.
std::optional<int> TakeWindowsSocketsAway() { return std::nullopt; }
void StartSocketsForSimulator() {}
void GiveSocketsBack() {}

}  // namespace sendsms
