// [CONEXAO]: how SERVIDOR and the timeouts are read and where the effective values
// come from. Whole sends with these keys are in integration/native/ConnectionSettingsTest.cpp.
#include <gtest/gtest.h>

#include <string>

#include "gateway/BuiltInEndpoint.h"
#include "gateway/ConnectionSettings.h"

using gateway::Origin;
using http::Scheme;

// The scheme is matched in any letter case, while the host keeps the case it was written in.
// Without a port the scheme decides, 80 for http and 443 for https. Leading zeros are allowed in a
// port, so "00080" is 80.
TEST(ParseServerAddress, AcceptsHostPortAndHttp) {
  const struct {
    std::u16string text;
    Scheme scheme;
    std::string host;
    unsigned short port;
  } cases[] = {
      {u"sms.example.com", Scheme::kHttp, "sms.example.com", 80},
      {u"10.0.0.7:8080", Scheme::kHttp, "10.0.0.7", 8080},
      {u"http://sandbox-1.example.com", Scheme::kHttp, "sandbox-1.example.com", 80},
      {u"Http://Sandbox:65535", Scheme::kHttp, "Sandbox", 65535},
      {u"localhost:00080", Scheme::kHttp, "localhost", 80},
      {u"https://sms.example.com", Scheme::kHttps, "sms.example.com", 443},
      {u"HTTPS://sms.example.com:8443", Scheme::kHttps, "sms.example.com", 8443},
      {u"HTTPS://Gateway.Example:1", Scheme::kHttps, "Gateway.Example", 1},
      {u"https://host:00443", Scheme::kHttps, "host", 443},
  };
  for (const auto& c : cases) {
    const auto address = gateway::ParseServerAddress(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->scheme, c.scheme);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
  // Nothing may follow the host and port, not even a single slash. Also refused are user names,
  // bracketed IPv6 addresses, letters beyond ASCII, a second scheme, and ports that are empty,
  // zero, signed, padded with a blank or above 65535.
  for (const std::u16string_view bad : {u"",           u":80",         u"host:",
                                        u"host:0",     u"host:65536",  u"host:8o",
                                        u"host/",      u"host/api",    u"host?a",
                                        u"host#a",     u"http://",     u"http://:80",
                                        u"ftp://host", u"//host",      u"ho st",
                                        u"host\u00E9", u"[::1]:80",    u"a:1:2",
                                        u"https://",   u"host:123456", u"host:-1",
                                        u"host:+80",   u"host: 80",    u"https://host/",
                                        u"user@host",  u"https:/host", u"https://https://host"}) {
    // The text is narrowed to bytes only to label a failure; the parser gets the UTF-16 original.
    EXPECT_FALSE(gateway::ParseServerAddress(bad).has_value()) << std::string(bad.begin(), bad.end());
  }
  // 253 characters, the longest host name DNS allows in text form, is the last length accepted.
  EXPECT_FALSE(gateway::ParseServerAddress(std::u16string(254, u'a')).has_value());
  EXPECT_TRUE(gateway::ParseServerAddress(std::u16string(253, u'a')).has_value());
}

TEST(ParseTimeoutMs, WholeMillisecondsUpToTenMinutes) {
  EXPECT_EQ(gateway::ParseTimeoutMs(u"1"), 1u);
  // Ten minutes is 600 seconds, so 600000 is the last value allowed and 600001 the first refused.
  EXPECT_EQ(gateway::ParseTimeoutMs(u"600000"), 600000u);
  // Leading zeros do not count against the value, but zero itself is refused however many digits
  // it has.
  EXPECT_EQ(gateway::ParseTimeoutMs(u"000015000"), 15000u);
  for (const std::u16string_view bad : {u"", u"0", u"000", u"600001", u"-1", u"+1", u"1.0", u"1e3", u"15 s", u"x"}) {
    EXPECT_FALSE(gateway::ParseTimeoutMs(bad).has_value()) << std::string(bad.begin(), bad.end());
  }
}

TEST(ApplyConnectionKeys, EachKeyReplacesOnlyItsOwnPart) {
  // Receives the name of the refused key. It is checked only after a call that returned nothing.
  std::u16string_view invalidKey;
  // Starts from the built-in endpoint on each call, so no case inherits a value from the one
  // before.
  const auto Apply = [](const gateway::ConnectionKeys& keys, std::u16string_view& invalid) {
    return gateway::ApplyConnectionKeys(gateway::GatewayEndpoint(), keys, invalid);
  };
  // With no keys, the settings must equal the built-in endpoint and each origin must say so. This
  // is the baseline for the cases below.
  const auto builtIn = Apply({}, invalidKey);
  ASSERT_TRUE(builtIn.has_value());
  EXPECT_EQ(builtIn->endpoint.host, gateway::GatewayEndpoint().host);
  EXPECT_EQ(builtIn->endpoint.port, gateway::GatewayEndpoint().port);
  EXPECT_EQ(builtIn->endpoint.connectTimeoutMs, gateway::GatewayEndpoint().connectTimeoutMs);
  EXPECT_EQ(builtIn->endpoint.readTimeoutMs, gateway::GatewayEndpoint().readTimeoutMs);
  EXPECT_EQ(builtIn->server, Origin::kBuiltIn);
  EXPECT_EQ(builtIn->connectTimeout, Origin::kBuiltIn);
  EXPECT_EQ(builtIn->readTimeout, Origin::kBuiltIn);

  // The keys go by position: server, connect timeout, read timeout; nullopt stands for a key that
  // is absent.
  const auto server = Apply({u"gw.example.com", std::nullopt, std::nullopt}, invalidKey);
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(server->endpoint.host, "gw.example.com");
  // Comes from the address, where http without a port means 80. Replacing the server replaces host
  // and port together and leaves the waits built in.
  EXPECT_EQ(server->endpoint.port, 80);
  EXPECT_EQ(server->endpoint.connectTimeoutMs, gateway::GatewayEndpoint().connectTimeoutMs);
  EXPECT_EQ(server->server, Origin::kIniFile);
  EXPECT_EQ(server->readTimeout, Origin::kBuiltIn);

  // The reverse case: both waits come from the file and the server stays built in, so each origin
  // is tracked separately.
  const auto waits = Apply({std::nullopt, u"1234", u"5678"}, invalidKey);
  ASSERT_TRUE(waits.has_value());
  EXPECT_EQ(waits->endpoint.host, gateway::GatewayEndpoint().host);
  EXPECT_EQ(waits->endpoint.connectTimeoutMs, 1234u);
  EXPECT_EQ(waits->endpoint.readTimeoutMs, 5678u);
  EXPECT_EQ(waits->server, Origin::kBuiltIn);
  EXPECT_EQ(waits->connectTimeout, Origin::kIniFile);
  EXPECT_EQ(waits->readTimeout, Origin::kIniFile);

  // An https address also switches the scheme, and with it the default port from 80 to 443.
  const auto tls = Apply({u"https://gw.example.com", std::nullopt, std::nullopt}, invalidKey);
  ASSERT_TRUE(tls.has_value());
  EXPECT_EQ(tls->endpoint.scheme, Scheme::kHttps);
  EXPECT_EQ(tls->endpoint.port, 443);
  EXPECT_FALSE(Apply({u"ftp://gw.example.com", std::nullopt, std::nullopt}, invalidKey));
  EXPECT_EQ(invalidKey, u"SERVIDOR");
  // Zero is not a valid wait, so the whole result is withheld, and the name reported is the key as
  // spelled in the ini file, not the field's name.
  EXPECT_FALSE(Apply({std::nullopt, std::nullopt, u"0"}, invalidKey));
  EXPECT_EQ(invalidKey, u"TIMEOUT_RESPOSTA");
  EXPECT_EQ(gateway::InvalidValueText(u"TIMEOUT_CONEXAO"),
            u"Erro no Mivora.ini. Valor inválido em [CONEXAO] TIMEOUT_CONEXAO.");
}
