// A host that calls WSACleanup more often than it called WSAStartup, as old code and
// some component libraries do: the library's own start of Windows Sockets is taken
// away between two sends, and the next send must start it again by itself. The echo
// gateway (fake_gateway --script echo-gateway.script) answers each request with its
// own query, so every outcome names its call.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "harness/wine/MivoraHost.h"

namespace {

constexpr const char* kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";

std::string Echo(std::string_view message) {
  return "usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=" + std::string(message);
}

// The error a socket call of the host's own gets: 0 when Winsock is started.
int HostSocketError() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return WSAGetLastError();
  closesocket(s);
  return 0;
}

}  // namespace

TEST(ExtraCleanupHost, SendsAfterTheHostCleansUpWindowsSocketsTwice) {
  const wine_host::ScopedWorkDir dir;
  dir.Write(L"Mivora.ini", fixtures::ForOwnGateway(kIni));
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  const wine_host::Outcome first = wine_host::Send(u"1198765432", u"primeira");
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(wine_host::Utf8(first.text), Echo("primeira"));
  // Wine's secur32, loaded with the library, holds a start of its own, which the first
  // round's cleanups may leave; from then on each round takes the library's away.
  int roundsWithoutSockets = 0;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 1) {
      ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    WSACleanup();
    WSACleanup();
    if (HostSocketError() == WSANOTINITIALISED) ++roundsWithoutSockets;
    const std::u16string message = u"after" + std::u16string(1, static_cast<char16_t>(u'0' + round));
    const wine_host::Outcome outcome = wine_host::Send(u"1198765432", message);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Echo(wine_host::Utf8(message)));
  }
  EXPECT_GE(roundsWithoutSockets, 2) << "the host's cleanups never took Windows Sockets away";
}
