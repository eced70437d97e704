#include <gtest/gtest.h>

#include <string>

#include "platform/HostResolution.h"

namespace {

// A plain dotted address stands as it is; one in any of the C library's
// other spellings is refused without being asked of the resolver, which
// would read it as the address it stands for. The names here are answered
// from the hosts file or refused as malformed, so no name server is asked.
TEST(HostResolutionTest, OnlyThePlainDottedSpellingIsAnAddress) {
  const struct {
    const char* name;
    const char* host;
    const char* dotted;  // "" when refused
    const char* reason;
  } cases[] = {
      {"plain dotted", "127.0.0.1", "127.0.0.1", ""},
      {"name in the hosts file", "localhost", "127.0.0.1", ""},
      {"hexadecimal part", "0x7f.0.0.1", "", "it is not a plain dotted IPv4 address"},
      {"one hexadecimal number", "0x7f000001", "", "it is not a plain dotted IPv4 address"},
      {"hexadecimal, shortened", "0x7f.1", "", "it is not a plain dotted IPv4 address"},
      {"octal part", "0177.0.0.1", "", "it is not a plain dotted IPv4 address"},
      {"shortened", "127.1", "", "it is not a plain dotted IPv4 address"},
      {"one decimal number", "2130706433", "", "it is not a plain dotted IPv4 address"},
      {"IPv6 loopback", "::1", "", "it is an IPv6 address"},
  };
  for (const auto& row : cases) {
    std::string reason;
    EXPECT_EQ(platform::ResolveIpv4Host(row.host, reason), row.dotted) << row.name;
    EXPECT_EQ(reason, row.reason) << row.name;
  }
}

}  // namespace
