/*
 * Diagnoses whether SendSMS could work from the current folder, without sending a message, and
 * prints version details. Run goes from the local to the remote: it loads the library, reads
 * Mivora.ini, settles the endpoint, then resolves the name, connects, shakes hands and makes one
 * request. Findings are printed as they arise, while problems and warnings gather in the Check
 * object until Verdict prints them and turns the problems into the exit status. A library that
 * does not load leaves the later steps running, but a missing Mivora.ini or an invalid SERVIDOR
 * rules out the network steps, and a failed network step ends those after it.
 */
#include "sendsms/Check.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "gateway/BuiltInEndpoint.h"
#include "gateway/Configuration.h"
#include "gateway/RequestTarget.h"
#include "http/Failure.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Tls.h"
#include "sendsms/Host.h"
#include "sendsms/LibraryMachine.h"
#include "sendsms/Misspelling.h"
#include "sendsms/ReplyProbe.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace sendsms {
namespace {

// The values RunCheck and RunVersion return. RunCheck gives kReady or kNotReady, even when the
// library does not load, since that is one problem among others; kNoLibrary comes from RunVersion
// alone.
constexpr int kReady = 0;
constexpr int kNotReady = 1;
constexpr int kNoLibrary = 3;

// The decimal digits are ASCII, so decoding them as ISO-8859-1 yields the same characters in
// UTF-16.
std::u16string Number(unsigned long long value) { return text::DecodeLatin1(std::to_string(value)); }

std::u16string Quoted(std::u16string_view value) { return text::Join({u"\"", value, u"\""}); }

// A label padded so that the values line up.
std::u16string Field(std::u16string_view label, std::u16string_view value) {
  // Values start at column 18: "Library" and its colon take 8 units, so 10 spaces follow. A label
  // of 17 units or more would run straight into its value.
  std::u16string line(label);
  line += u":";
  while (line.size() < 18) line += u' ';
  return line + std::u16string(value) + u"\n";
}

// What the loaded library says about itself, or what this sendsms was built with
// when the library carries no version resource (libMivora.so).
struct LibraryIdentity {
  // Each value travels with the words that say where it came from, so whoever replaces one must
  // replace the other too, or the report names the wrong source.
  std::u16string version;
  std::u16string versionSource;
  http::Endpoint builtIn;
  std::u16string builtInSource;
};

// The resource's GatewayDefaults are written in [CONEXAO]'s own syntax, "KEY=value; ...".
std::optional<http::Endpoint> ParseGatewayDefaults(std::u16string_view defaults) {
  // Takes one item per pass and keeps the rest. For "A=1; B=2" the first pass finds the semicolon
  // at 3, takes "A=1" and leaves " B=2"; the second finds none, so it takes the whole rest, trims
  // it to "B=2" and leaves an empty view, which ends the loop.
  gateway::ConnectionKeys keys;
  while (!defaults.empty()) {
    const std::size_t end = defaults.find(u';');
    const std::u16string_view item = text::Trim(defaults.substr(0, end));
    defaults = end == std::u16string_view::npos ? std::u16string_view() : defaults.substr(end + 1);
    const std::size_t equals = item.find(u'=');
    // An item without an equals sign rejects the whole text. That includes a blank item, as in
    // "A=1; ", whereas "A=1;" passes because nothing is left after its semicolon.
    if (equals == std::u16string_view::npos) return std::nullopt;
    // Names must match exactly, with no blank before the equals sign. An unknown name is passed
    // over without an error, and a name given twice keeps its last value.
    for (const gateway::ConnectionKey& key : gateway::kConnectionKeys) {
      if (item.substr(0, equals) == key.name) keys.*key.value = item.substr(equals + 1);
    }
  }
  // Every connection key has to be there. With one absent, the value of this sendsms build would
  // fill the gap and yet be reported as built into the library.
  for (const gateway::ConnectionKey& key : gateway::kConnectionKeys) {
    if (!(keys.*key.value)) return std::nullopt;
  }
  std::u16string_view invalidKey;
  const auto settings = gateway::ApplyConnectionKeys(gateway::GatewayEndpoint(), keys, invalidKey);
  if (!settings) return std::nullopt;
  return settings->endpoint;
}

// Starts from what this sendsms build knows and replaces the version and the gateway separately,
// so a library may supply one and not the other. Defaults that do not parse leave the build's own
// endpoint and its source in place.
LibraryIdentity IdentityOf(const LoadedLibrary& library) {
  const std::u16string name(LibraryFileName());
  LibraryIdentity identity{text::DecodeLatin1(MIVORA_VERSION),
                           u"the version of this sendsms build: " + name + u" has no version resource",
                           gateway::GatewayEndpoint(), u"built into this sendsms build"};
  if (const auto version = library.VersionString(u"FileVersion")) {
    identity.version = *version;
    identity.versionSource = u"from the version resource of " + name;
  }
  if (const auto defaults = library.VersionString(u"GatewayDefaults")) {
    if (const auto endpoint = ParseGatewayDefaults(*defaults)) {
      identity.builtIn = *endpoint;
      identity.builtInSource = u"built into " + name;
    }
  }
  return identity;
}

// The error on a single line, for the report's fields and problems. The separating space is added
// only when there is a description, so an unknown number leaves no trailing blank.
std::u16string SocketErrorText(const platform::SocketError& error) {
  std::u16string textOut = u"Socket Error # " + Number(static_cast<unsigned>(error.number()));
  const std::u16string description = text::DecodeLatin1(http::SocketErrorDescription(error.number()));
  if (!description.empty()) textOut += u" " + description;
  return textOut;
}

// The cast drops the fraction: 1.9 ms is shown as "1 ms", and a step of under a millisecond as "0
// ms".
std::u16string Milliseconds(std::chrono::steady_clock::duration elapsed) {
  return Number(
             static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count())) +
         u" ms";
}

// What to do about a certificate or handshake the send would fail on.
std::u16string_view TlsAdvice(platform::TlsError::Cause cause) {
  using Cause = platform::TlsError::Cause;
  // Causes that call for the same action share one advice. kSystem leaves the switch for the text
  // after it, as would any value not listed, so a new cause without a case here is reported as a
  // TLS setup failure.
  switch (cause) {
    case Cause::kUntrustedIssuer:
      return u"the gateway's certificate does not chain to a root this system trusts (self-signed or an unknown "
             u"CA); check that SERVIDOR names the gateway itself, or add its CA to the system's trusted roots";
    case Cause::kExpired: return u"check this PC's date and time; otherwise the gateway must renew its certificate";
    case Cause::kWrongName:
      return u"the certificate is for another host: write in SERVIDOR the host name the gateway's certificate names";
    case Cause::kRejected: return u"this system does not accept the gateway's certificate";
    case Cause::kPlainHttp:
      return u"that port speaks plain HTTP: write http:// in SERVIDOR, or the port of the gateway's HTTPS";
    case Cause::kClosed:
    case Cause::kHandshake:
    case Cause::kBroken:
    case Cause::kTruncated:
    case Cause::kSend:
      return u"the server at that port does not finish a TLS 1.2 (or newer) handshake: check the port in SERVIDOR";
    case Cause::kSystem: break;
  }
  return u"this system's TLS could not be set up";
}

std::u16string OneLine(std::u16string text) {
  // Searches from the start after each replacement; the loop ends because the space put in can
  // never form another line break pair.
  for (std::size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) text.replace(at, 2, u" ");
  return text;
}

// The "; text" that ends a value, when one does: Mivora.ini, as Windows reads it, has
// no comments after a value, so an inline comment is part of the value.
std::u16string_view InlineComment(std::u16string_view value) {
  // A semicolon counts only after a space or tab, so one inside a value is passed over: in "a;b ;
  // c" the one at 1 follows a letter, and the one at 4 follows a space, which gives "; c". The
  // result is a view into value and reaches to its end, which InlineCommentFix relies on.
  for (std::size_t at = value.find(u';'); at != std::u16string_view::npos; at = value.find(u';', at + 1)) {
    if (at > 0 && (value[at - 1] == u' ' || value[at - 1] == u'\t')) return value.substr(at);
  }
  return {};
}

// What is wrong with a value that ends in an inline comment, and the fix.
std::u16string InlineCommentFix(std::u16string_view key, std::u16string_view value, std::u16string_view comment) {
  // The comment must be the tail of value, or the subtraction cuts in the wrong place. For
  // "TALVIREN ; x" it is 12 - 3 = 9 units, "TALVIREN ", which Trim shortens to the value to
  // suggest.
  const std::u16string_view before = text::Trim(value.substr(0, value.size() - comment.size()));
  return u"the value ends in \"" + std::u16string(comment) +
         u"\", an inline comment, which Mivora.ini keeps as part of the value (as Windows does): write " +
         std::u16string(key) + u"=" + std::u16string(before) + u" and put the comment on a line of its own";
}

// One run of the check. The lists of problems and warnings are never emptied, so an object serves
// for a single Run, and RunCheck makes a new one for each call.
class Check {
 public:
  // Prints the report from top to bottom and returns the exit status. The order matters: the
  // identity of the library supplies the built-in endpoint that the configuration is then applied
  // to.
  int Run() {
    std::u16string error;
    const auto library = LoadLibraryBesideProgram(error);
    std::optional<LibraryIdentity> identity;
    if (library) {
      identity = IdentityOf(*library);
      Out(Field(u"Library", library->Path()));
      Out(Field(u"Version", identity->version + u" (" + identity->versionSource + u")"));
    } else {
      Out(Field(u"Library", u"cannot be loaded: " + error));
      Problem(LibraryAdvice());
    }
    // Without a library the check goes on with the endpoint of this sendsms build, so that one run
    // can still show faults in Mivora.ini or the network.
    const http::Endpoint builtIn = identity ? identity->builtIn : gateway::GatewayEndpoint();
    const std::u16string builtInSource = identity ? identity->builtInSource : u"built into this sendsms build";

    const std::u16string folder = CurrentDirectory();
    Out(Field(u"Working folder", folder));
    const gateway::ConfigurationFile file = gateway::ReadConfigurationFile();
    ReportFile(file, folder);

    gateway::ConnectionSettings ignored;
    // Only the outcome text is wanted here; the settings are thrown away, because Effective works
    // them out again in a way that tolerates single invalid keys.
    if (const auto outcome = gateway::ConfigurationProblem(file, builtIn, ignored)) {
      Out(Field(u"SendSMS answers", Quoted(*outcome)));
    }
    // ReportFile has already recorded the missing file as a problem, so this verdict is always
    // "Not ready".
    if (!file.present) return Verdict();  // a send goes no further

    const std::optional<gateway::ConnectionSettings> settings = Effective(file, builtIn);
    if (settings) {
      // Tells for each setting whether the file or the built-in values decided it, since one line
      // of the report may come from [CONEXAO] and the next from the library.
      const auto source = [&](gateway::Origin origin, std::u16string_view key) {
        if (origin == gateway::Origin::kIniFile) return u"from [CONEXAO] " + std::u16string(key);
        return builtInSource;
      };
      const http::Endpoint& endpoint = settings->endpoint;
      const std::u16string scheme = endpoint.scheme == http::Scheme::kHttps ? u"https://" : u"http://";
      Out(Field(u"Gateway", scheme + text::DecodeLatin1(endpoint.host) + u":" + Number(endpoint.port) + u" (" +
                                source(settings->server, gateway::kServerKey) + u")"));
      Out(Field(u"Connect timeout", Number(endpoint.connectTimeoutMs) + u" ms (" +
                                        source(settings->connectTimeout, gateway::kConnectTimeoutKey) + u")"));
      Out(Field(u"Reply timeout", Number(endpoint.readTimeoutMs) + u" ms (" +
                                      source(settings->readTimeout, gateway::kReadTimeoutKey) + u")"));
      TryGateway(endpoint, settings->server == gateway::Origin::kIniFile);
    } else {
      // Needs no Problem call of its own: Effective recorded one for the invalid SERVIDOR before
      // it returned nullopt.
      Out(Field(u"Gateway", u"unknown: [CONEXAO] SERVIDOR is not valid; nothing tried"));
    }

    Out(Field(u"Account",
              u"LOGIN and SENHA are checked only by the gateway, on a real send (--check sends "
              u"no SMS)"));
    return Verdict();
  }

 private:
  // Prints the problems before the warnings, then the closing line. Warnings do not change the
  // status, so a run with warnings alone still ends as ready.
  int Verdict() {
    for (const std::u16string& problem : problems_) Out(u"PROBLEM: " + problem + u"\n");
    for (const std::u16string& warning : warnings_) Out(u"WARNING: " + warning + u"\n");
    Out(problems_.empty() ? u"Ready: SendSMS can read Mivora.ini and reach the gateway.\n"
                          : u"Not ready: " + Number(problems_.size()) + u" problem(s) above.\n");
    return problems_.empty() ? kReady : kNotReady;
  }

  void Out(std::u16string_view line) { WriteOut(line); }

  // " (the file has SENHAS=: misspelt?)" when an unknown key of the section looks like the missing one.
  static std::u16string MisspeltAs(const std::vector<gateway::UnknownKey>& unknownKeys, std::u16string_view section,
                                   std::u16string_view key) {
    // Looks only at unknown keys of the same section and stops at the first one that has the
    // missing key among its nearest. With no such key the text is empty, so the caller can append
    // it unconditionally.
    for (const gateway::UnknownKey& unknown : unknownKeys) {
      if (unknown.section != section) continue;
      const std::vector<std::u16string_view> nearest = NearestKeys(unknown.key, gateway::KnownKeys(section));
      if (std::find(nearest.begin(), nearest.end(), key) != nearest.end()) {
        return u" (the file has " + unknown.key + u"=: misspelt?)";
      }
    }
    return u"";
  }

  // Why the library beside this program does not load, and what to do: a DLL of the
  // other bitness is the usual cause.
  static std::u16string LibraryAdvice() {
    const std::u16string name(LibraryFileName());
    const std::u16string own = MachineName(OwnMachine());
    const std::u16string path = LibraryPathBesideProgram();
    // The tests run from the plainest cause to the vaguest: a file whose start cannot be had, then
    // one built for another machine, then the rest. The first 4096 bytes are enough to try for the
    // machine field; when PeMachine finds none, the mismatch text is skipped and the general
    // advice is given.
    const std::optional<std::string> start = ReadFileStart(path, 4096);
    if (!start) return u"There is no " + name + u" beside this program: put the " + own + u" " + name + u" there.";
    const std::optional<std::uint16_t> machine = PeMachine(*start);
    if (machine && *machine != OwnMachine()) {
      const std::u16string theirs = MachineName(*machine);
      return name + u" beside this program is a " + theirs + u" DLL, which only a " + theirs +
             u" program can load, and this sendsms is a " + own + u" program: put the " + own + u" " + name +
             u" here, or run the " + theirs + u" sendsms. Your own program, too, needs the DLL of its own bitness.";
    }
    return name + u" cannot be loaded: put a working " + own + u" " + name + u" in the folder of this program.";
  }
  void Problem(std::u16string text) { problems_.push_back(std::move(text)); }
  void Warn(std::u16string text) { warnings_.push_back(std::move(text)); }

  // Reports each known key, then the unknown ones, then the value of TIPO. It judges no [CONEXAO]
  // value; Effective does that later.
  void ReportFile(const gateway::ConfigurationFile& file, std::u16string_view folder) {
    if (!file.present) {
      Out(Field(u"Mivora.ini", u"not found in the working folder"));
      Problem(u"There is no Mivora.ini in " + std::u16string(folder) +
              u": create it there (start from Mivora.ini.example), or start the program in the folder that "
              u"holds it.");
      return;
    }
    Out(Field(u"Mivora.ini", u"found"));
    // Read before the known keys are listed, because a missing key's problem text may name a
    // misspelt one from this list.
    const std::vector<gateway::UnknownKey> unknownKeys = gateway::ReadUnknownKeys();
    for (const gateway::ConfigurationKey& key : gateway::kConfigurationKeys) {
      const std::u16string section(key.section);
      const std::u16string name = u"[" + section + u"] " + std::u16string(key.key);
      // The table holds pointers to members of the file structure, so a key added to
      // kConfigurationKeys is listed here without further code.
      const std::optional<gateway::IniValue>& value = file.*key.value;
      if (!value) {
        Out(u"  " + name + (key.required ? u": MISSING\n" : u": not set (optional)\n"));
        if (key.required) {
          Problem(name + u" is missing from Mivora.ini" + MisspeltAs(unknownKeys, key.section, key.key) +
                  u": add the line " + std::u16string(key.key) + u"=" + std::u16string(key.sample) + u" under [" +
                  section + u"].");
        }
      } else if (key.secret) {
        // A secret key's value must stay out of the output, which users may pass on; only its
        // presence is shown. Keep this branch ahead of the one that prints values.
        Out(u"  " + name + u": set (not shown)\n");
      } else {
        Out(u"  " + name + u"=" + std::u16string(value->view()) + u"\n");
      }
    }
    for (const gateway::UnknownKey& unknown : unknownKeys) {
      const std::vector<std::u16string_view> nearest = NearestKeys(unknown.key, gateway::KnownKeys(unknown.section));
      Out(u"  [" + std::u16string(unknown.section) + u"] " + unknown.key + u": not a key the library reads" +
          (nearest.empty() ? std::u16string() : u" (" + Alternatives(nearest) + u" misspelt?)") + u"; ignored\n");
    }
    // Blanks around the value are accepted, so " TALVIREN " passes, but the letter case has to
    // match. For "TALVIREN ; main" the comparison fails and the advice is to write TIPO=TALVIREN
    // and move the comment. A TIPO that is not set is left to the key loop above.
    if (file.tipo && text::Trim(*file.tipo) != u"TALVIREN") {
      const std::u16string_view comment = InlineComment(*file.tipo);
      Problem(u"[GERAL] TIPO is " + Quoted(*file.tipo) + u", not TALVIREN: " +
              (comment.empty() ? u"write TIPO=TALVIREN" : InlineCommentFix(u"TIPO", *file.tipo, comment)) + u".");
    }
  }

  // The endpoint with every valid [CONEXAO] key applied; each invalid key is a
  // problem of its own. nullopt when SERVIDOR is invalid: there is nothing to try.
  std::optional<gateway::ConnectionSettings> Effective(const gateway::ConnectionKeys& keys,
                                                       const http::Endpoint& builtIn) {
    // Holds only the keys that pass on their own. A bad timeout is therefore reported and left
    // out, and the gateway is still tried with the built-in timeout in its place.
    gateway::ConnectionKeys valid;
    bool serverValid = true;
    for (const gateway::ConnectionKey& key : gateway::kConnectionKeys) {
      const std::optional<gateway::IniValue>& value = keys.*key.value;
      if (!value) continue;
      gateway::ConnectionSettings ignored;
      // Tries the key alone on throwaway settings, so that one invalid key does not hide the next
      // and each gets its own problem.
      if (key.apply(*value, ignored)) {
        valid.*key.value = value;
        continue;
      }
      if (key.name == gateway::kServerKey) serverValid = false;
      const std::u16string_view comment = InlineComment(*value);
      const std::u16string fix = !comment.empty()
                                     ? InlineCommentFix(key.name, *value, comment)
                                     : u"write " + std::u16string(key.accepted) + u", or remove the line" +
                                           (key.name == gateway::kServerKey ? u" to use the built-in gateway" : u"");
      Problem(u"[CONEXAO] " + std::u16string(key.name) + u"=" + std::u16string(value->view()) + u" is not valid: " +
              fix + u".");
    }
    if (!serverValid) return std::nullopt;
    std::u16string_view invalidKey;
    // Applies the accepted keys together over the built-in endpoint; the result also carries the
    // origin of each setting, which Run prints.
    return gateway::ApplyConnectionKeys(builtIn, valid, invalidKey);
  }

  // Goes through name, connection, handshake and request in turn, timing the steps, and stops at
  // the first that fails. fromIniFile only selects the wording that tells the user where the host
  // name was set.
  void TryGateway(const http::Endpoint& endpoint, bool fromIniFile) {
    const std::u16string where =
        fromIniFile ? u"the host in [CONEXAO] SERVIDOR" : u"the built-in gateway (set [CONEXAO] SERVIDOR for another)";
    const std::string& host = endpoint.host;
    const std::u16string hostText = text::DecodeLatin1(host);
    try {
      const auto resolving = platform::Now();
      std::string address;
      // A try of its own, so that a name that does not resolve is reported as such and not as a
      // failed connection.
      try {
        address = platform::ResolveFirstAddress(host);
      } catch (const platform::SocketError& error) {
        Out(Field(u"Name resolution", hostText + u": failed after " + Milliseconds(platform::Now() - resolving) +
                                          u", " + SocketErrorText(error)));
        Problem(u"The gateway name " + hostText + u" cannot be resolved (" + SocketErrorText(error) + u"): check " +
                where + u" and this machine's DNS settings.");
        return;
      }
      Out(Field(u"Name resolution", hostText + u" -> " + text::DecodeLatin1(address) + u" in " +
                                        Milliseconds(platform::Now() - resolving)));
      const std::u16string target = text::DecodeLatin1(address) + u":" + Number(endpoint.port);
      // The start of both the displayed time and the shared deadline. With a timeout of 5000 ms
      // and a connection made after 2000 ms, the handshake has 3000 ms left.
      const auto connecting = platform::Now();
      // As for a send: the connect timeout bounds the connection and the TLS handshake together.
      const platform::Deadline connectedBy = connecting + std::chrono::milliseconds(endpoint.connectTimeoutMs);
      try {
        // TryTls and TryRequest catch the socket errors and timeouts of their own exchanges, so
        // the handlers below can word what they catch as a failure to connect.
        platform::TcpConnection connection(address, endpoint.port,
                                           std::chrono::milliseconds(endpoint.connectTimeoutMs));
        Out(Field(u"TCP connect", target + u" connected in " + Milliseconds(platform::Now() - connecting)));
        // Declared after the connection it runs over, so it is destroyed first, while the
        // connection still exists. It stays empty for plain HTTP, and the request then goes
        // through the connection itself.
        std::optional<platform::TlsSession> tls;
        platform::Stream* stream = &connection;
        if (endpoint.scheme == http::Scheme::kHttps) {
          // On false the failed handshake is already printed and recorded as a problem.
          if (!TryTls(connection, tls, host, endpoint, target, connectedBy)) return;
          stream = &*tls;
        }
        TryRequest(*stream, endpoint, target);
      } catch (const platform::SocketError& error) {
        Out(Field(u"TCP connect", target + u" failed after " + Milliseconds(platform::Now() - connecting) + u", " +
                                      SocketErrorText(error)));
        Problem(u"No TCP connection to the gateway at " + target + u" (" + SocketErrorText(error) +
                u"): check that the gateway runs there and that no firewall blocks the way; check " + where + u".");
      } catch (const platform::SocketTimeout&) {
        Out(Field(u"TCP connect", target + u" no answer within " + Number(endpoint.connectTimeoutMs) + u" ms"));
        Problem(u"The gateway at " + target + u" does not answer within " + Number(endpoint.connectTimeoutMs) +
                u" ms: check the network and firewall, or raise [CONEXAO] TIMEOUT_CONEXAO.");
      }
    } catch (const platform::SocketError& error) {
      Problem(u"The system's sockets cannot be started (" + SocketErrorText(error) + u").");
    }
  }

  // The handshake and the certificate check a send makes, by the library's own TLS
  // code; a failure shows the outcome text the send would give.
  bool TryTls(platform::Stream& connection, std::optional<platform::TlsSession>& session, const std::string& host,
              const http::Endpoint& endpoint, const std::u16string& target, platform::Deadline deadline) {
    // The handlers only choose the failure and advice texts; the printing after them is shared, so
    // a new handler must set both.
    const auto starting = platform::Now();
    std::u16string failure;
    std::u16string advice;
    try {
      // Constructing the session performs the handshake. If it throws, the optional stays empty
      // and the caller must not use it.
      session.emplace(connection, host, deadline);
      Out(Field(u"TLS handshake", u"certificate verified for " + text::DecodeLatin1(endpoint.host) + u" in " +
                                      Milliseconds(platform::Now() - starting)));
      return true;
    } catch (const platform::TlsError& error) {
      failure = http::Failure::Tls(static_cast<int>(error.cause())).message();
      advice = TlsAdvice(error.cause());
    } catch (const platform::SocketError& error) {
      // Built with the line break of the send's outcome text, which OneLine then turns into a
      // space to keep the report on one line.
      failure = OneLine(u"Socket Error # " + Number(static_cast<unsigned>(error.number())) + u"\r\n" +
                        text::DecodeLatin1(http::SocketErrorDescription(error.number())));
      advice = u"the connection broke during the TLS handshake: check the port in SERVIDOR";
    } catch (const platform::SocketTimeout&) {
      failure = u"Connect timed out.";
      advice = u"no finished TLS handshake within " + Number(endpoint.connectTimeoutMs) +
               u" ms: check the port in SERVIDOR, or raise [CONEXAO] TIMEOUT_CONEXAO";
    }
    Out(Field(u"TLS handshake", u"failed after " + Milliseconds(platform::Now() - starting) + u": " + failure));
    Problem(u"HTTPS to " + target + u" fails, and SendSMS would answer \"regSMS.Mivora: " + failure + u"\": " + advice +
            u".");
    return false;
  }

  // One request that cannot send a message and carries no account: the gateway's path
  // with no query, the library's own request head, within the reply timeout. Only an
  // HTTP reply shows that a send would get one; its body is not judged, except that a
  // web page means something else answers in the gateway's place.
  void TryRequest(platform::Stream& stream, const http::Endpoint& endpoint, const std::u16string& target) {
    // For the messages only; the bytes that go out are those of head.
    const std::u16string request = u"GET " + text::DecodeLatin1(gateway::kGatewayPath);
    const std::string head = ProbeRequestHead(endpoint.host);
    const auto sending = platform::Now();
    // One deadline covers sending and reading together: with 10000 ms allowed and 1000 ms spent on
    // sending, 9000 ms remain for the reply.
    const platform::Deadline deadline = sending + std::chrono::milliseconds(endpoint.readTimeoutMs);
    std::string reply;
    std::u16string failure;
    try {
      stream.SendAll(head, deadline);
      ReadProbeReply(stream, deadline, reply);
    } catch (const platform::SocketTimeout&) {
      // The reply keeps the bytes that came before the timeout. Once a status line is among them,
      // the server has answered, and the code below judges it like a finished reply.
      if (StatusLine(reply).empty()) {
        Out(Field(u"HTTP request", request + u": no reply within " + Number(endpoint.readTimeoutMs) + u" ms"));
        Problem(u"The gateway at " + target + u" takes the connection but does not answer " + request + u" within " +
                Number(endpoint.readTimeoutMs) +
                u" ms ([CONEXAO] TIMEOUT_RESPOSTA), and a send would answer \"regSMS.Mivora: Read timed out.\": "
                u"check that SERVIDOR names the gateway's own port, or raise [CONEXAO] TIMEOUT_RESPOSTA.");
        return;
      }
    } catch (const platform::SocketError& error) {
      failure = SocketErrorText(error);
    } catch (const platform::TlsError& error) {
      failure = http::Failure::Tls(static_cast<int>(error.cause())).message();
    }
    const std::u16string elapsed = Milliseconds(platform::Now() - sending);
    const std::string status = StatusLine(reply);
    // The failure text matters only here, when no status line came. An error after a status line
    // is disregarded, and an end without any error is described as a closed connection.
    if (status.empty()) {
      const std::u16string what = failure.empty() ? u"the connection was closed" : failure;
      Out(Field(u"HTTP request", request + u": no reply after " + elapsed + u" (" + what + u")"));
      Problem(u"The server at " + target + u" gives no HTTP reply to " + request + u" (" + what +
              u"): check that SERVIDOR names the gateway's own host and port.");
      return;
    }
    if (!status.starts_with("HTTP/")) {
      Out(Field(u"HTTP request", request + u": not an HTTP reply: \"" + text::DecodeLatin1(status) + u"\""));
      Problem(u"The server at " + target + u" does not answer in HTTP: check the port in SERVIDOR.");
      return;
    }
    Out(Field(u"HTTP request", request + u" -> " + text::DecodeLatin1(status) + u" in " + elapsed));
    // A warning and not a problem: the server did answer in HTTP, so the verdict may still be
    // ready.
    if (LooksLikeWebPage(reply)) {
      Warn(u"the reply to " + request +
           u" is a web page (HTML): a proxy or a sign-in page may stand in the "
           u"gateway's place, and a send would take such a page for a message id.");
    }
  }

  // Whole sentences in the order they were found; an empty list at the end is what makes the run
  // ready.
  std::vector<std::u16string> problems_;
  std::vector<std::u16string> warnings_;
};

}  // namespace

int RunCheck() { return Check().Run(); }

// Prints this program's own version before it tries the library, so that line appears even when
// loading fails and kNoLibrary is returned.
int RunVersion() {
  WriteOut(u"sendsms " + text::DecodeLatin1(MIVORA_VERSION) + u"\n");
  std::u16string error;
  const auto library = LoadLibraryBesideProgram(error);
  if (!library) {
    WriteError(u"sendsms: cannot load " + error + u"\n");
    return kNoLibrary;
  }
  const LibraryIdentity identity = IdentityOf(*library);
  WriteOut(std::u16string(LibraryFileName()) + u" " + identity.version + u" (" + identity.versionSource + u")\n");
  WriteOut(u"  " + library->Path() + u"\n");
  // Shows the resource text as it stands, without parsing it, so defaults that IdentityOf could
  // not use are visible here too.
  if (const auto defaults = library->VersionString(u"GatewayDefaults")) WriteOut(u"  built in: " + *defaults + u"\n");
  return kReady;
}

}  // namespace sendsms
