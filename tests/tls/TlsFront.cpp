#include "tls/TlsFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "fake_gateway/PosixSocket.h"

namespace tls_front {
namespace {

using Clock = std::chrono::steady_clock;

// No connection outlives this, whatever its peer does.
constexpr std::chrono::seconds kConnectionLifetime{60};

using ModeNameEntry = std::pair<Mode, std::string_view>;
constexpr ModeNameEntry kModeNames[] = {
    {Mode::kValid, "valid"},
    {Mode::kExpired, "expired"},
    {Mode::kWrongName, "wrong-name"},
    {Mode::kSelfSigned, "self-signed"},
    {Mode::kUnknownIssuer, "unknown-issuer"},
    {Mode::kWildcard, "wildcard"},
    {Mode::kWildcardTld, "wildcard-tld"},
    {Mode::kWildcardApex, "wildcard-apex"},
    {Mode::kWildcardPartial, "wildcard-partial"},
    {Mode::kCnOnly, "cn-only"},
    {Mode::kCnNotSan, "cn-not-san"},
    {Mode::kUpperCase, "upper-case"},
    {Mode::kRsa1024, "rsa-1024"},
    {Mode::kIpSan, "ip-san"},
    {Mode::kIpInCn, "ip-in-cn"},
    {Mode::kIpInDns, "ip-in-dns"},
    {Mode::kNoCloseNotify, "no-close-notify"},
    {Mode::kCutRecord, "cut-record"},
    {Mode::kKeyUpdate, "key-update"},
    {Mode::kRenegotiate, "renegotiate"},
    {Mode::kRenegotiateOther, "renegotiate-other"},
    {Mode::kOldProtocol, "old-protocol"},
    {Mode::kPlainHttp, "plain-http"},
    {Mode::kCloseInHandshake, "close-in-handshake"},
    {Mode::kStallHandshake, "stall-handshake"},
    {Mode::kConstrainedOutside, "constrained-outside"},
    {Mode::kConstrainedExcluded, "constrained-excluded"},
    {Mode::kConstrainedInside, "constrained-inside"},
    {Mode::kNcPermittedSan, "nc-permitted-san"},
    {Mode::kNcPermittedSanOutside, "nc-permitted-san-outside"},
    {Mode::kNcPermittedWildcard, "nc-permitted-wildcard"},
    {Mode::kNcPermittedWildcardOutside, "nc-permitted-wildcard-outside"},
    {Mode::kNcPermittedCn, "nc-permitted-cn"},
    {Mode::kNcPermittedCnOutside, "nc-permitted-cn-outside"},
    {Mode::kNcPermittedCnWildcard, "nc-permitted-cn-wildcard"},
    {Mode::kNcPermittedCnWildcardOutside, "nc-permitted-cn-wildcard-outside"},
    {Mode::kNcExcludedSan, "nc-excluded-san"},
    {Mode::kNcExcludedSanInside, "nc-excluded-san-inside"},
    {Mode::kNcExcludedWildcard, "nc-excluded-wildcard"},
    {Mode::kNcExcludedCn, "nc-excluded-cn"},
    {Mode::kNcExcludedCnAllowed, "nc-excluded-cn-allowed"},
    {Mode::kNcExcludedCnWildcard, "nc-excluded-cn-wildcard"},
    {Mode::kNcExcludedNoncritical, "nc-excluded-noncritical"},
    {Mode::kNcIpPermitted, "nc-ip-permitted"},
    {Mode::kNcIpExcluded, "nc-ip-excluded"},
    {Mode::kNcNeither, "nc-neither"},
    {Mode::kNcEmpty, "nc-empty"},
    {Mode::kNcLeadingPeriod, "nc-leading-period"},
    {Mode::kNcBadSan, "nc-bad-san"},
    {Mode::kNcInLeaf, "nc-in-leaf"},
    {Mode::kNcInLeafCritical, "nc-in-leaf-critical"},
    {Mode::kNcPathological, "nc-pathological"},
    {Mode::kRootRsa1024, "root-rsa-1024"},
    {Mode::kRootDsa, "root-dsa"},
    {Mode::kRsaPss1024, "rsa-pss-1024"},
    {Mode::kEd25519, "ed25519"},
};

using fake_gateway::Fail;
using fake_gateway::Fd;

struct ContextFreer {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SessionFreer {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using Context = std::unique_ptr<SSL_CTX, ContextFreer>;
using Session = std::unique_ptr<SSL, SessionFreer>;

Fd ListenOn(std::uint16_t port) { return fake_gateway::ListenOn(port, SOMAXCONN); }

Context ServerContext(const std::string& pemFile) {
  Context context(SSL_CTX_new(TLS_server_method()));
  // Level 0: the front serves weak keys too; refusing them is the client's job.
  if (context != nullptr) SSL_CTX_set_security_level(context.get(), 0);
  if (context == nullptr || SSL_CTX_use_certificate_chain_file(context.get(), pemFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), pemFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("cannot load the test certificate " + pemFile);
  }
  return context;
}

void SetSendTimeout(int fd) {
  const timeval limit{static_cast<time_t>(kConnectionLifetime.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

bool ParseMode(std::string_view name, Mode& mode) {
  for (const auto& [value, text] : kModeNames) {
    if (text == name) {
      mode = value;
      return true;
    }
  }
  return false;
}

std::string_view ModeName(Mode mode) {
  for (const auto& [value, text] : kModeNames) {
    if (value == mode) return text;
  }
  return "?";
}

struct TlsFront::State {
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  std::uint16_t upstreamPort;
  std::string certDir;
  std::map<Mode, Context> contexts;
  std::atomic<Mode> mode{Mode::kValid};
  Fd listener;
  Fd control;
  std::uint16_t controlPort = 0;
  Fd stopRead, stopWrite;  // written once at the end: every wait sees it
  std::list<std::unique_ptr<Connection>> connections;
  std::mutex finishedMutex;
  std::condition_variable finishedChanged;
  std::deque<Finished> finished;  // relayed sessions, in the order they ended
  std::thread acceptor;

  // Waits for fd to become readable (or only for the stop, when fd < 0); false on
  // the stop or when the connection's lifetime is over.
  bool WaitReadable(int fd, Clock::time_point until, int second = -1, bool* secondReady = nullptr) {
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd entries[3] = {{stopRead.get(), POLLIN, 0}, {fd, POLLIN, 0}, {second, POLLIN, 0}};
      const int ready = ::poll(entries, second >= 0 ? 3 : 2, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (entries[0].revents != 0)) return false;
      if (ready == 0) continue;
      if (secondReady != nullptr) *secondReady = second >= 0 && entries[2].revents != 0;
      return true;
    }
  }

  // Reads and forgets until the client closes.
  void DrainUntilClosed(int fd, Clock::time_point until) {
    char buffer[4096];
    while (WaitReadable(fd, until) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }

  void ServePlainHttp(int fd, Clock::time_point until) {
    char buffer[4096];
    if (!WaitReadable(fd, until) || ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    SendAll(fd,
            "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 11\r\nConnection: close\r\n\r\n"
            "Bad Request");
    ::shutdown(fd, SHUT_WR);
    DrainUntilClosed(fd, until);
  }

  // A real server's answer to the client's greeting, cut in the middle.
  void ServeCloseInHandshake(int fd, Clock::time_point until) {
    Session ssl(SSL_new(contexts.at(Mode::kValid).get()));
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl.get(), in, out);
    SSL_set_accept_state(ssl.get());
    char buffer[16384];
    while (BIO_ctrl_pending(out) == 0) {
      if (!WaitReadable(fd, until)) return;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      BIO_write(in, buffer, static_cast<int>(got));
      SSL_do_handshake(ssl.get());
    }
    const int answer = BIO_read(out, buffer, sizeof buffer);
    SendAll(fd, std::string_view(buffer, static_cast<std::size_t>(answer / 2)));
  }

  // Before the first piece of the reply: a renegotiation (to another certificate for
  // kRenegotiateOther), run to its end so that the client sees its certificate
  // before any byte of the reply. False when the client gave up on it.
  bool Renegotiate(SSL* ssl, Mode serving) {
    if (serving == Mode::kRenegotiateOther) {
      const std::string other = certDir + "/wrong-name.pem";
      if (SSL_use_certificate_chain_file(ssl, other.c_str()) != 1 ||
          SSL_use_PrivateKey_file(ssl, other.c_str(), SSL_FILETYPE_PEM) != 1) {
        return false;
      }
    }
    if (SSL_renegotiate(ssl) != 1 || SSL_do_handshake(ssl) != 1) return false;
    char peeked[1];
    while (SSL_renegotiate_pending(ssl) == 1) {
      const int got = SSL_peek(ssl, peeked, 1);
      if (got <= 0 && SSL_get_error(ssl, got) != SSL_ERROR_WANT_READ) return false;
    }
    return true;
  }

  // Half of one more record, then a TCP close: what a cut in the middle of a record looks like.
  static void SendHalfRecord(SSL* ssl, int fd) {
    BIO* memory = BIO_new(BIO_s_mem());
    SSL_set0_wbio(ssl, memory);  // owned by ssl from here
    if (SSL_write(ssl, "67890", 5) != 5) return;
    char record[256];
    const int size = BIO_read(memory, record, sizeof record);
    if (size > 1) SendAll(fd, std::string_view(record, static_cast<std::size_t>(size / 2)));
  }

  // The handshake with the mode's certificate, then both directions relayed until
  // either side is done. The gateway's graceful close becomes a closing alert and a
  // TCP close (or what the stream modes make of it); its reset becomes a reset.
  void ServeRelayed(int fd, Mode serving, Clock::time_point until) {
    if (!WaitReadable(fd, until)) return;
    Session ssl(SSL_new(contexts.at(serving).get()));
    SSL_set_fd(ssl.get(), fd);
    // Records that carry no data (a key update, the renegotiation's) end a read, so
    // that the loop below never blocks inside one while the gateway has more to relay.
    SSL_clear_mode(ssl.get(), SSL_MODE_AUTO_RETRY);
    if (SSL_accept(ssl.get()) != 1) return;  // the client gave up, as it should for a bad certificate
    // A copy: a renegotiation replaces the session's own.
    const char* sent = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name);
    const std::string serverName = sent == nullptr ? "" : sent;
    const bool closingAlert = Relay(ssl.get(), fd, serving, until);
    const std::lock_guard lock(finishedMutex);
    finished.push_back({serverName, closingAlert});
    finishedChanged.notify_all();
  }

  // Both directions relayed after the handshake until either side is done; true when
  // the client ended the session with its closing alert.
  bool Relay(SSL* ssl, int fd, Mode serving, Clock::time_point until) {
    bool renegotiated = false;

    // The gateway is reached only once the client sends its first bytes, so a client
    // that gives up after the handshake leaves no connection in the gateway's record.
    Fd upstream;
    char buffer[16384];
    bool upstreamOpen = false;
    for (;;) {
      bool upstreamReady = false;
      if (SSL_pending(ssl) == 0 && !WaitReadable(fd, until, upstreamOpen ? upstream.get() : -1, &upstreamReady)) {
        return false;
      }
      if (upstreamReady) {
        const ssize_t got = ::recv(upstream.get(), buffer, sizeof buffer, 0);
        if (got > 0) {
          if ((serving == Mode::kRenegotiate || serving == Mode::kRenegotiateOther) && !renegotiated) {
            renegotiated = true;
            if (!Renegotiate(ssl, serving)) return false;
          }
          if (serving == Mode::kKeyUpdate && SSL_key_update(ssl, SSL_KEY_UPDATE_REQUESTED) != 1) return false;
          if (SSL_write(ssl, buffer, static_cast<int>(got)) <= 0) return false;
          continue;
        }
        if (got < 0) {  // the gateway reset the connection: so does the front
          const linger abortive{1, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
          return false;
        }
        upstreamOpen = false;
        if (serving == Mode::kCutRecord) SendHalfRecord(ssl, fd);
        if (serving != Mode::kNoCloseNotify && serving != Mode::kCutRecord) SSL_shutdown(ssl);
        ::shutdown(fd, SHUT_WR);
        if (serving == Mode::kCutRecord) {
          DrainUntilClosed(fd, until);  // the session can write no more
          return false;
        }
        continue;
      }
      const int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0 && SSL_get_error(ssl, got) == SSL_ERROR_WANT_READ) continue;
      if (got <= 0) return SSL_get_error(ssl, got) == SSL_ERROR_ZERO_RETURN;  // the client closed
      if (upstream.get() < 0) {
        upstream = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address = fake_gateway::Loopback(upstreamPort);
        if (::connect(upstream.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
        SetSendTimeout(upstream.get());
        upstreamOpen = true;
      }
      if (upstreamOpen && !SendAll(upstream.get(), std::string_view(buffer, static_cast<std::size_t>(got))))
        return false;
    }
  }

  void Serve(Fd client, Mode serving) {
    const Clock::time_point until = Clock::now() + kConnectionLifetime;
    const int fd = client.get();
    SetSendTimeout(fd);
    switch (serving) {
      case Mode::kPlainHttp: ServePlainHttp(fd, until); break;
      case Mode::kCloseInHandshake: ServeCloseInHandshake(fd, until); break;
      case Mode::kStallHandshake: DrainUntilClosed(fd, until); break;
      default: ServeRelayed(fd, serving, until); break;
    }
    ERR_clear_error();
  }

  void HandleControl(Fd fd) {
    const timeval limit{5, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string line;
    char c;
    while (line.size() < 64 && ::recv(fd.get(), &c, 1, 0) == 1 && c != '\n') line += c;
    Mode wanted;
    if (line == "FINISHED") {
      const std::optional<Finished> next = NextFinished();
      SendAll(fd.get(), next ? std::string(next->closingAlert ? "OK alert " : "OK bare ") + next->serverName + "\n"
                             : "ERR none\n");
    } else if (line == "FORGET") {
      ForgetFinished();
      SendAll(fd.get(), "OK\n");
    } else if (line.rfind("MODE ", 0) == 0 && ParseMode(std::string_view(line).substr(5), wanted)) {
      mode = wanted;
      SendAll(fd.get(), "OK\n");
    } else {
      SendAll(fd.get(), "ERR unknown command\n");
    }
  }

  std::optional<Finished> NextFinished() {
    std::unique_lock lock(finishedMutex);
    // Bounded only so that a test that expects a session which never came fails
    // instead of hanging: a session the client has ended is recorded at once.
    if (!finishedChanged.wait_for(lock, kConnectionLifetime, [this] { return !finished.empty(); })) return std::nullopt;
    Finished next = finished.front();
    finished.pop_front();
    return next;
  }

  void ForgetFinished() {
    const std::lock_guard lock(finishedMutex);
    finished.clear();
  }

  void Reap(bool all) {
    for (auto it = connections.begin(); it != connections.end();) {
      if (all || (*it)->done) {
        (*it)->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Accept() {
    for (;;) {
      pollfd entries[3] = {{stopRead.get(), POLLIN, 0}, {listener.get(), POLLIN, 0}, {control.get(), POLLIN, 0}};
      const int ready = ::poll(entries, control.get() >= 0 ? 3 : 2, 1000);
      if (ready < 0 && errno != EINTR) break;
      if (entries[0].revents != 0) break;
      Reap(false);
      if (entries[2].revents != 0) HandleControl(Fd(::accept4(control.get(), nullptr, nullptr, SOCK_CLOEXEC)));
      if (entries[1].revents != 0) {
        Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() < 0) continue;
        auto connection = std::make_unique<Connection>();
        Connection* c = connection.get();
        c->thread = std::thread([this, c, f = std::move(client), m = mode.load()]() mutable {
          Serve(std::move(f), m);
          c->done = true;
        });
        connections.push_back(std::move(connection));
      }
    }
    Reap(true);
  }
};

TlsFront::TlsFront(std::uint16_t port, std::uint16_t upstreamPort, const std::string& certDir, bool control,
                   std::uint16_t controlPort)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  // OpenSSL writes to the client with send() without MSG_NOSIGNAL: a client that has
  // gone must not end the process the front runs in (a test program, or tls_front).
  ::signal(SIGPIPE, SIG_IGN);
  s.upstreamPort = upstreamPort;
  s.certDir = certDir;
  for (const Mode m :
       {Mode::kValid, Mode::kExpired, Mode::kWrongName, Mode::kSelfSigned, Mode::kUnknownIssuer, Mode::kWildcard,
        Mode::kWildcardTld, Mode::kWildcardApex, Mode::kWildcardPartial, Mode::kCnOnly, Mode::kCnNotSan,
        Mode::kUpperCase, Mode::kRsa1024, Mode::kIpSan, Mode::kIpInCn, Mode::kIpInDns}) {
    s.contexts[m] = ServerContext(certDir + "/" + std::string(ModeName(m)) + ".pem");
  }
  for (const Mode m :
       {Mode::kNoCloseNotify, Mode::kCutRecord, Mode::kKeyUpdate, Mode::kRenegotiate, Mode::kRenegotiateOther}) {
    s.contexts[m] = ServerContext(certDir + "/valid.pem");
  }
  SSL_CTX_set_min_proto_version(s.contexts[Mode::kKeyUpdate].get(), TLS1_3_VERSION);
  for (const Mode m : {Mode::kRenegotiate, Mode::kRenegotiateOther}) {
    SSL_CTX_set_max_proto_version(s.contexts[m].get(), TLS1_2_VERSION);  // TLS 1.3 has no renegotiation
    // A full handshake, certificate and all, not a resumption of the session.
    SSL_CTX_set_options(s.contexts[m].get(), SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
  }
  for (const Mode m : {Mode::kConstrainedOutside, Mode::kConstrainedExcluded, Mode::kConstrainedInside}) {
    s.contexts[m] = ServerContext(certDir + "/" + std::string(ModeName(m)) + ".pem");
  }
  // The chain modes, which follow kConstrainedInside in the list of names.
  for (auto at = std::ranges::find(kModeNames, Mode::kConstrainedInside, &ModeNameEntry::first) + 1;
       at != std::end(kModeNames); ++at) {
    s.contexts[at->first] = ServerContext(certDir + "/" + std::string(at->second) + ".pem");
  }
  s.contexts[Mode::kOldProtocol] = ServerContext(certDir + "/valid.pem");
  SSL_CTX_set_security_level(s.contexts[Mode::kOldProtocol].get(), 0);  // lets OpenSSL 3 offer TLS 1.1 at all
  SSL_CTX_set_min_proto_version(s.contexts[Mode::kOldProtocol].get(), TLS1_VERSION);
  SSL_CTX_set_max_proto_version(s.contexts[Mode::kOldProtocol].get(), TLS1_1_VERSION);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
  s.stopRead = Fd(pipeFds[0]);
  s.stopWrite = Fd(pipeFds[1]);
  s.listener = ListenOn(port);
  if (control) {
    s.control = ListenOn(controlPort);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(s.control.get(), reinterpret_cast<sockaddr*>(&address), &length);
    s.controlPort = ntohs(address.sin_port);
  }
  s.acceptor = std::thread([&s] { s.Accept(); });
}

TlsFront::~TlsFront() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(state_->stopWrite.get(), &byte, 1);
  state_->acceptor.join();
}

void TlsFront::SetMode(Mode mode) { state_->mode = mode; }

std::optional<Finished> TlsFront::NextFinished() { return state_->NextFinished(); }

void TlsFront::ForgetFinished() { state_->ForgetFinished(); }

std::uint16_t TlsFront::controlPort() const { return state_->controlPort; }

}  // namespace tls_front
