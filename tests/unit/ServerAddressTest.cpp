// The gateway's address as a configuration value gives it: scheme, host and port.
#include <gtest/gtest.h>

#include "gateway/ConnectionSettings.h"
#include "text/Charsets.h"

namespace {

using gateway::ParseServerAddress;
using http::Scheme;

// The scheme is matched in either case, while the host keeps its own. Without a port the scheme
// decides, 80 or 443, and leading zeros don't change the number: 00443 is 443.
TEST(ParseServerAddress, HostPortAndScheme) {
  const struct {
    std::u16string value;
    Scheme scheme;
    std::u16string host;
    unsigned short port;
  } cases[] = {
      {u"api.talviren.com.br", Scheme::kHttp, u"api.talviren.com.br", 80},
      {u"127.0.0.1:18090", Scheme::kHttp, u"127.0.0.1", 18090},
      {u"http://sandbox-1.example", Scheme::kHttp, u"sandbox-1.example", 80},
      {u"http://sandbox:8080", Scheme::kHttp, u"sandbox", 8080},
      {u"https://api.talviren.com.br", Scheme::kHttps, u"api.talviren.com.br", 443},
      {u"https://localhost:8443", Scheme::kHttps, u"localhost", 8443},
      {u"HTTPS://Gateway.Example:1", Scheme::kHttps, u"Gateway.Example", 1},
      {u"localhost:65535", Scheme::kHttp, u"localhost", 65535},
      {u"https://host:00443", Scheme::kHttps, u"host", 443},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text::EncodeUtf8(c.value));
    const auto setting = ParseServerAddress(c.value);
    // ASSERT, because the lines below dereference the optional, which must not happen when it is
    // empty.
    ASSERT_TRUE(setting.has_value());
    EXPECT_EQ(setting->scheme, c.scheme);
    // Compared as UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(text::EncodeUtf8(setting->host), text::EncodeUtf8(c.host));
    EXPECT_EQ(setting->port, c.port);
  }
}

// A value with anything besides scheme, host and port is refused whole, not cut down to its usable
// part: "host/" fails although only a slash follows. Ports run from 1 to 65535, digits only, and a
// colon with no port after it is refused too.
TEST(ParseServerAddress, NotAnAddress) {
  const std::u16string values[] = {
      u"",           u"https://",   u"http://:80",  u":80",        u"host:",
      u"host:0",     u"host:65536", u"host:123456", u"host:8o",    u"host:-1",
      u"host:+80",   u"host: 80",   u"host/",       u"host/api",   u"https://host/",
      u"host?x=1",   u"host#top",   u"user@host",   u"ftp://host", u"https:/host",
      u"host:80:81", u"ho st",      u"h\u00F3st",   u"[::1]:80",   u"https://https://host",
  };
  for (const std::u16string& value : values) {
    SCOPED_TRACE(text::EncodeUtf8(value));
    EXPECT_FALSE(ParseServerAddress(value).has_value());
  }
}

}  // namespace
