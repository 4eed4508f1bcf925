// The Schannel session's handshake and record loops against scripted SSPI results
// (ScriptedSspi.h): what the server may send after the handshake as Windows hands it
// over, cut at any point, and what the client puts on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "ScriptedSspi.h"
#include "platform/Clock.h"
#include "platform/Tls.h"
#include "win/SchannelSession.h"

namespace scripted_sspi {
namespace {

using platform::TlsError;
using Cause = TlsError::Cause;

// The 37 bytes go out as records of 16, 16 and 5 bytes under the default maxMessage of 16. The
// tests that count client writes or compare the wire depend on this split, so a change of length
// may change the counts too.
const std::string kRequest = "GET /envio?senha=segredo HTTP/1.1\r\n\r\n";  // three records of 16 bytes at most
// A complete first handshake: 'S' asks for more and 'H' ends it with TLS 1.2 and the certificate
// "good", the one that VerifyServer accepts.
const std::string kHandshake = Record('S', "server hello") + Record('H', "1.2 good");
const std::string kClose = Record(kAlert, "close_notify");

std::string ReplyRecords(const std::string& reply) { return Record('A', reply); }

// Gives each cause a readable label, so that a failed comparison names the two endings. No case
// table expects the default label, so a cause without its own label fails the test.
std::string CauseName(Cause cause) {
  switch (cause) {
    case Cause::kWrongName: return "wrong name";
    case Cause::kHandshake: return "handshake";
    case Cause::kBroken: return "broken";
    case Cause::kTruncated: return "truncated";
    case Cause::kSend: return "send";
    case Cause::kClosed: return "closed in handshake";
    default: return "other TLS cause";
  }
}

// What one exchange ended with: the reply's bytes and how the stream ended.
struct Outcome {
  std::string reply;
  std::string end;  // "alert" after the server's closing alert, else the failure
  std::string sent;
  std::vector<std::string> verified;
};

// Runs one session from handshake to end of stream and turns each way of ending into a string.
// Each call needs a fresh ScriptedSspi, because its state and its counters carry over. The
// deadline is an hour away, so a timeout comes from the script and not from a slow machine. The
// session lives inside the outer try block: it is destroyed before the sent bytes and the counters
// are read, so what its destructor does is counted as well.
Outcome Exchange(ScriptedSspi& sspi, std::vector<Chunk> chunks, const std::string& host = "gateway.example") {
  ScriptedServer server(std::move(chunks));
  const platform::Deadline deadline = platform::Now() + std::chrono::hours(1);
  Outcome outcome;
  try {
    platform::schannel::SchannelSession session(sspi, server, host, deadline);
    session.SendAll(kRequest, deadline);
    // The 24-byte replies in these tests need at least four reads of 7 bytes, so the session has
    // to keep the rest of a decrypted record between calls.
    char buffer[7];  // small reads: the session hands out what it decrypted across calls
    // A TLS failure while reading is caught here, while one from the constructor or from SendAll
    // goes to the outer handler. A socket timeout passes through to the outer handler in both
    // cases. The reply read so far is kept, since the outcome is declared outside both blocks.
    try {
      for (;;) {
        const std::size_t got = session.Receive(buffer, sizeof buffer, deadline);
        // Zero has to mean a proper end by the closing alert. A connection that just closes is
        // expected as a kTruncated exception instead, which is how the cases tell the two apart.
        if (got == 0) break;
        outcome.reply.append(buffer, got);
      }
      outcome.end = "alert";
    } catch (const TlsError& error) {
      outcome.end = CauseName(error.cause());
    }
  } catch (const TlsError& error) {
    outcome.end = CauseName(error.cause());
  } catch (const platform::SocketTimeout& timeout) {
    // ScriptedServer throws its timeouts with the transfer phase, so "connect timeout" appears
    // only when the session has reported a wait during the handshake under the connect phase.
    outcome.end = timeout.phase() == platform::SocketTimeout::Phase::kConnect ? "connect timeout" : "read timeout";
  }
  outcome.sent = server.sent;
  outcome.verified = sspi.verified;
  // Whatever happened, every buffer, the context and the credentials went back.
  EXPECT_EQ(sspi.buffersOutstanding, 0);
  // Exactly one each, also when the constructor throws halfway through the handshake: zero would
  // be a leak and two a double release.
  EXPECT_EQ(sspi.contextsDeleted, 1);
  EXPECT_EQ(sspi.credentialsFreed, 1);
  return outcome;
}

// The client's bytes of a whole session up to the request: greeting, finished, the request in records.
std::string ClientUpToRequest() {
  std::string wire = Record('c', "hello") + Record('f', "finished");
  // The step of 16 must equal ScriptedSspi's default maxMessage, or the expected records no longer
  // match the sent ones.
  for (std::size_t at = 0; at < kRequest.size(); at += 16) {
    // The length in the header counts the payload without the trailer, so the header is cut from a
    // plain record and "mc" is added behind the text. The first record is 'a', 0, 16, then 16
    // bytes and "mc", 21 bytes in all.
    wire += Record('a', kRequest.substr(at, 16)).substr(0, 3) + kRequest.substr(at, 16) + "mc";
  }
  return wire;
}

// Runs the whole session against what a server may send once the handshake is done, and compares
// reply, ending, certificate checks and client bytes. A ticket or a key update must go back
// through the handshake call without losing the data around it.
TEST(SchannelSession, PostHandshakeMessagesAndTheEndOfTheStream) {
  const std::string reply = "HTTP/1.1 200 OK\r\n\r\n12345";
  const std::string ticket = Record('T', "ticket");
  struct Case {
    const char* name;
    std::vector<Chunk> server;
    std::string reply;
    std::string end;
    std::string sentAfterRequest;  // besides the closing alert
    // One entry for the handshake and one more for each ticket or key update, as the certificate
    // is checked again after them: two tickets give three entries.
    std::vector<std::string> verified;
    bool wineClose = false;  // the closing alert as Wine 8's Schannel reports it
  };
  // An empty chunk is the server closing without an alert. The cut record keeps its header and one
  // of four payload bytes, and the cut ticket keeps its header and two of six, so in both the
  // close comes while the session still waits for the rest.
  const Case cases[] = {
      {"a reply and the closing alert", {{kHandshake}, {ReplyRecords(reply) + kClose}}, reply, "alert", "", {"good"}},
      {"a session ticket alone, then the reply",
       {{kHandshake}, {ticket}, {ReplyRecords(reply)}, {kClose}},
       reply,
       "alert",
       "",
       {"good", "good"}},
      {"two tickets and the reply in one read",
       {{kHandshake}, {ticket + ticket + ReplyRecords(reply) + kClose}},
       reply,
       "alert",
       "",
       {"good", "good", "good"}},
      {"a key update between two records: ours goes out",
       {{kHandshake}, {Record('A', "HTTP/1.1 200") + Record('K', "update") + Record('A', " OK\r\n\r\n12345") + kClose}},
       reply,
       "alert",
       Record('k', "update"),
       {"good", "good"}},
      {"the reply already behind the handshake (its extra data)",
       {{kHandshake + ReplyRecords(reply) + kClose}},
       reply,
       "alert",
       "",
       {"good"}},
      {"the closing alert as Wine 8 gives it",
       {{kHandshake}, {ReplyRecords(reply) + kClose}},
       reply,
       "alert",
       "",
       {"good"},
       true},
      {"a bare close after the reply", {{kHandshake}, {ReplyRecords(reply)}, {""}}, reply, "truncated", "", {"good"}},
      {"a record cut off at the close",
       {{kHandshake}, {ReplyRecords(reply) + ReplyRecords("more").substr(0, 4)}, {""}},
       reply,
       "truncated",
       "",
       {"good"}},
      {"a close inside a ticket", {{kHandshake}, {ticket.substr(0, 5)}, {""}}, "", "truncated", "", {"good"}},
      {"a record that does not decrypt", {{kHandshake}, {Record('?', "junk")}}, "", "broken", "", {"good"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSspi sspi;
    sspi.wineClose = c.wineClose;
    const Outcome outcome = Exchange(sspi, c.server);
    EXPECT_EQ(outcome.reply, c.reply);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.verified, c.verified);
    // The client's own closing alert only after a sound end.
    const std::string alert = c.end == "alert" ? Record(kAlert, "close") : "";
    // The whole wire is compared, so one extra or misplaced byte fails. The answer to a key update
    // must stand after the request and before the closing alert.
    EXPECT_EQ(outcome.sent, ClientUpToRequest() + c.sentAfterRequest + alert);
  }
}

// Cuts the server's 108 bytes at each inner position, so that a read can end inside a header,
// inside a payload or between two records, in the handshake as well as after it.
TEST(SchannelSession, EverySplitOfTheServersBytesGivesTheSameReply) {
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n12345";
  // The reply is split into 20 and 23 bytes with a key update between them, so the decrypted parts
  // must be joined across a return to the handshake call.
  const std::string afterHandshake = Record('T', "ticket") + Record('A', reply.substr(0, 20)) + Record('K', "update") +
                                     Record('A', reply.substr(20)) + kClose;
  const std::string all = kHandshake + afterHandshake;
  // Starts at 1 and stops before the size, because an empty first or second chunk would mean a
  // close to ScriptedServer.
  for (std::size_t split = 1; split < all.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    ScriptedSspi sspi;
    const Outcome outcome = Exchange(sspi, {{all.substr(0, split)}, {all.substr(split)}});
    EXPECT_EQ(outcome.reply, reply);
    EXPECT_EQ(outcome.end, "alert");
  }
  SCOPED_TRACE("one byte at a time");
  std::vector<Chunk> bytes;
  // With one byte per chunk a record is incomplete until its last byte, so the session has to keep
  // on reading and adding to what it holds.
  for (char c : all) bytes.push_back({std::string(1, c)});
  ScriptedSspi sspi;
  const Outcome outcome = Exchange(sspi, bytes);
  EXPECT_EQ(outcome.reply, reply);
  EXPECT_EQ(outcome.end, "alert");
}

// The server asks for a new handshake and waits for the client's greeting: the
// client must answer at once from what it has, not wait for the network.
TEST(SchannelSession, RenegotiationIsAnsweredAtOnceAndCheckedAgain) {
  const std::string reply = "HTTP/1.1 200 OK\r\n\r\n12345";
  // The count must stay in step with the length of kRequest and with maxMessage, since the release
  // of the new handshake is set from it.
  const int writesBeforeRenegotiation = 2 + 3;  // greeting, finished, the request's three records
  struct Case {
    const char* name;
    std::string newHandshake;  // and what follows it
    std::string reply;
    std::string end;
    std::vector<std::string> verified;
  };
  // A change to TLS 1.1 is refused before the certificate is looked at, so "good" stays the only
  // entry. A close in this second handshake is "truncated", while in the first one it is "closed
  // in handshake".
  const Case cases[] = {
      {"the same certificate",
       Record('H', "1.2 good") + ReplyRecords(reply) + kClose,
       reply,
       "alert",
       {"good", "good"}},
      {"another certificate",
       Record('H', "1.2 other") + ReplyRecords(reply) + kClose,
       "",
       "wrong name",
       {"good", "other"}},
      {"down to TLS 1.1", Record('H', "1.1 good") + ReplyRecords(reply) + kClose, "", "handshake", {"good"}},
      {"a close in the new handshake", Record('S', "server hello"), "", "truncated", {"good"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSspi sspi;
    // The new handshake is held back until the sixth write, which is the new greeting. A session
    // that reads the network before greeting gets the scripted timeout and ends as "read timeout".
    const Outcome outcome = Exchange(
        sspi, {{kHandshake}, {Record('R', "hello request")}, {c.newHandshake, writesBeforeRenegotiation + 1}, {""}});
    EXPECT_EQ(outcome.reply, c.reply);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.verified, c.verified);
    // The new greeting takes 14 bytes, 3 of header and 11 of text. The comparison stops there,
    // because what follows differs between the cases.
    EXPECT_EQ(outcome.sent.substr(0, ClientUpToRequest().size() + 14),
              ClientUpToRequest() + Record('c', "hello again"));
  }
}

TEST(SchannelSession, ServerNameAndTheRequestOnTheWire) {
  struct Case {
    std::string host;
    std::wstring targetName;
  };
  // An IP address must be given to Schannel as no target name at all, which the script records as
  // "-".
  const Case cases[] = {{"gateway.example", L"gateway.example"}, {"127.0.0.1", L"-"}, {"10.0.0.254", L"-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ScriptedSspi sspi;
    const Outcome outcome = Exchange(sspi, {{kHandshake}, {ReplyRecords("ok") + kClose}}, c.host);
    // Comparing with a list of one entry also shows that the session made a single first greeting.
    EXPECT_EQ(sspi.targetNames, std::vector<std::wstring>{c.targetName});
    EXPECT_EQ(outcome.sent, ClientUpToRequest() + Record(kAlert, "close"));
  }
}

TEST(SchannelSession, FailuresOfTheHandshakeAndOfEncryption) {
  {
    SCOPED_TRACE("a request that cannot be encrypted");
    ScriptedSspi sspi;
    // The handshake does not use Encrypt, so it succeeds and the failure comes with the first
    // record of the request.
    sspi.failEncrypt = true;
    const Outcome outcome = Exchange(sspi, {{kHandshake}});
    EXPECT_EQ(outcome.end, "send");
    EXPECT_EQ(outcome.sent, Record('c', "hello") + Record('f', "finished"));  // and no closing alert
  }
  struct Case {
    const char* name;
    std::vector<Chunk> server;
    std::string end;
  };
  // The 99 writes are never reached, so the read of the last handshake message times out. The
  // other rows end on the server's close or on the message they are given.
  const Case cases[] = {
      {"the server closes in the handshake", {{Record('S', "server hello")}, {""}}, "closed in handshake"},
      {"the server never finishes", {{Record('S', "server hello")}, {Record('H', "1.2 good"), 99}}, "connect timeout"},
      {"a certificate for someone else", {{Record('H', "1.2 other")}}, "wrong name"},
      {"TLS 1.1 agreed", {{Record('H', "1.1 good")}}, "handshake"},
      {"a handshake message Schannel refuses", {{Record('?', "junk")}}, "handshake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSspi sspi;
    const Outcome outcome = Exchange(sspi, c.server);
    EXPECT_EQ(outcome.end, c.end);
    // Encrypt leaves the text readable in the record, so a request that had gone out would be
    // found by its first 16 bytes.
    EXPECT_EQ(outcome.sent.find(kRequest.substr(0, 16)), std::string::npos);  // no request byte sent
  }
}

}  // namespace
}  // namespace scripted_sspi
