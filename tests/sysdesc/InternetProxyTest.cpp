#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/EnvironmentProxySettings.h"
#include "platform/Platform.h"
#include "sysdesc/SystemProbes.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

// Fixed settings, or a failing query.
class FixedProxySettings : public platform::IProxySettings {
 public:
  bool answers = true;
  platform::ProxySettings settings;
  bool QueryProxySettings(platform::ProxySettings& result) override {
    if (answers) result = settings;
    return answers;
  }
};

TEST(InternetProxyTest, WritesTheFlagsAndTheAddressesThatGoWithThem) {
  using Flags = platform::ProxySettings;
  struct Case {
    const char* name;
    uint32_t flags;
    const char* server;
    const char* script;
    std::string expected;
  };
  const Case cases[] = {
      {"auto-detect only", Flags::kDirect | Flags::kAutoDetect, "", "",
       "AutoDetect=Enabled,AutoProxy=Disabled,ProxyServer=Disabled"},
      {"script and server", Flags::kAutoProxyUrl | Flags::kProxy, "proxy:8080", "http://wpad/wpad.dat",
       "AutoDetect=Disabled,AutoProxy=Enabled,AutoProxySettings{Address=http://wpad/wpad.dat},ProxyServer=Enabled,"
       "ProxyServerSettings{Address=proxy:8080}"},
      {"addresses without their flags", Flags::kDirect, "proxy:8080", "http://wpad/wpad.dat",
       "AutoDetect=Disabled,AutoProxy=Disabled,ProxyServer=Disabled"},
      {"flags without addresses", Flags::kAutoProxyUrl | Flags::kProxy, "", "",
       "AutoDetect=Disabled,AutoProxy=Enabled,ProxyServer=Enabled"},
  };
  for (const Case& c : cases) {
    FixedProxySettings source;
    source.settings.flags = c.flags;
    source.settings.proxyServer = c.server;
    source.settings.autoConfigUrl = c.script;
    platform::ScopedPlatform<platform::IProxySettings> installed(source);
    testing_support::ProbeDocument document;
    sysdesc::AddInternetProxy(document.Additional());
    EXPECT_EQ("InternetProxy{" + c.expected + "}", document.Added()) << c.name;
  }
}

TEST(InternetProxyTest, FailedQueryLeavesTheElementEmpty) {
  FixedProxySettings source;
  source.answers = false;
  platform::ScopedPlatform<platform::IProxySettings> installed(source);
  testing_support::ProbeDocument document;
  sysdesc::AddInternetProxy(document.Additional());
  EXPECT_EQ("InternetProxy", document.Added());
}

TEST(InternetProxyTest, TakesTheProxyFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<wxString, wxString> environment;
    std::string expected;
  };
  const std::string none = "AutoDetect=Disabled,AutoProxy=Disabled,ProxyServer=Disabled";
  const std::string server = "AutoDetect=Disabled,AutoProxy=Disabled,ProxyServer=Enabled,ProxyServerSettings";
  const Case cases[] = {
      {"nothing set", {}, none},
      {"blank variable", {{"http_proxy", "  "}}, none},
      {"one proxy for every protocol",
       {{"http_proxy", "http://p:3128"}, {"https_proxy", "http://p:3128"}, {"ftp_proxy", "http://p:3128"}},
       server + "{Address=http://p:3128}"},
      {"upper case when lower case is missing, per protocol",
       {{"HTTP_PROXY", "h:1"}, {"https_proxy", "s:2"}, {"HTTPS_PROXY", "ignored:9"}},
       server + "{Address=http=h:1;https=s:2}"},
      {"all_proxy only when no protocol has one", {{"all_proxy", "socks5://a:1080"}},
       server + "{Address=socks5://a:1080}"},
      {"all_proxy beside a protocol proxy", {{"all_proxy", "a:1"}, {"ftp_proxy", "f:21"}},
       server + "{Address=ftp=f:21}"},
      {"user and password", {{"http_proxy", "http://alice:S3cretPw@proxy.example:3128"}},
       server + "{Address=http=http://proxy.example:3128}"},
      {"user only, without scheme", {{"https_proxy", "alice@p:1"}}, server + "{Address=https=p:1}"},
      {"password holding @ and /, and a path", {{"all_proxy", "socks5://u:p@s/s@a:1080/x?y#z"}},
       server + "{Address=socks5://a:1080}"},
      {"same proxy with other credentials",
       {{"http_proxy", "http://a:1@p:3128"}, {"https_proxy", "http://b:2@p:3128"}, {"ftp_proxy", "http://p:3128/"}},
       server + "{Address=http://p:3128}"},
      {"address in brackets", {{"http_proxy", "http://u:p@[::1]:3128"}}, server + "{Address=http=http://[::1]:3128}"},
  };
  for (const Case& c : cases) {
    platform::EnvironmentProxySettings source([&c](const wxString& name, wxString& value) {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return false;
      value = found->second;
      return true;
    });
    platform::ScopedPlatform<platform::IProxySettings> installed(source);
    testing_support::ProbeDocument document;
    sysdesc::AddInternetProxy(document.Additional());
    EXPECT_EQ("InternetProxy{" + c.expected + "}", document.Added()) << c.name;
  }
}

// Credentials are written unencoded, so a password may hold what separates
// the parts of a URL; a path may hold an "@". Only the scheme, host and port
// may reach the description, and never a piece of a password.
TEST(InternetProxyTest, KeepsOnlySchemeHostAndPortOfEveryForm) {
  struct Case {
    const char* value;
    const char* address;
  };
  const Case cases[] = {
      {"dave:p://S3cr3tD@allhost:1080", "allhost:1080"},
      {"http://dave:p://S3cr3tD@allhost:1080", "http://allhost:1080"},
      {"http://proxy:3128/path@frag", "http://proxy:3128"},
      {"proxy:3128/path@frag", "proxy:3128"},
      {"http://proxy.example:3128?who=a@b#c@d", "http://proxy.example:3128"},
      {"http://dave:S3c/r3tD@host:8080/", "http://host:8080"},
      {"dave:S3c/r3tD@host:8080", "host:8080"},
      {"dave:1080/S3cr3tD@host:8080", "host:8080"},
      {"dave:S3c@r3tD@host:8080", "host:8080"},
      {"dave:S3c#r?3tD@host", "host"},
      {"dave:@S3cr3tD:@host:1", "host:1"},
      {"dave://S3cr3tD@host:8080", "host:8080"},
      {"HTTPS://dave:S3cr3tD@host:443", "HTTPS://host:443"},
      {"socks5h://dave:S3c/r3tD@[2001:db8::1]:1080/x@y", "socks5h://[2001:db8::1]:1080"},
      {"http://[::1]:3128/path@frag", "http://[::1]:3128"},
      {"dave:S3cr3tD@[fe80::1%25eth0]:3128", "[fe80::1%25eth0]:3128"},
      {"quic://proxy:443/", "quic://proxy:443"},
      {"proxy", "proxy"},
  };
  for (const Case& c : cases) {
    platform::EnvironmentProxySettings source([&c](const wxString& name, wxString& value) {
      value = c.value;
      return name == "ALL_PROXY";
    });
    platform::ProxySettings settings;
    ASSERT_TRUE(source.QueryProxySettings(settings)) << c.value;
    EXPECT_EQ(settings.proxyServer.utf8_string(), c.address) << c.value;
    EXPECT_EQ(settings.proxyServer.find("S3c"), wxString::npos) << c.value;
    EXPECT_EQ(settings.proxyServer.find("dave"), wxString::npos) << c.value;
  }
}

// The process's own environment, read under the "C" locale: values with
// characters outside ASCII still arrive whole.
TEST(InternetProxyTest, TakesNonAsciiValuesFromTheProcessEnvironmentWhateverTheLocale) {
  const std::vector<std::string> names = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                          "ftp_proxy",  "FTP_PROXY",  "all_proxy",   "ALL_PROXY"};
  std::vector<std::optional<std::string>> saved;
  for (const std::string& name : names) {
    const char* value = std::getenv(name.c_str());
    saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name.c_str());
  }
  const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  setenv("http_proxy", "http://pr\xc3\xb8xy.example:8080/", 1);
  setenv("https_proxy", "http://caf\xc3\xa9.example:3128/", 1);

  platform::EnvironmentProxySettings source;
  platform::ScopedPlatform<platform::IProxySettings> installed(source);
  testing_support::ProbeDocument document;
  sysdesc::AddInternetProxy(document.Additional());
  const std::string added = document.Added();

  std::setlocale(LC_ALL, savedLocale.c_str());
  for (size_t index = 0; index < names.size(); ++index) {
    if (saved[index])
      setenv(names[index].c_str(), saved[index]->c_str(), 1);
    else
      unsetenv(names[index].c_str());
  }
  EXPECT_EQ(added,
            "InternetProxy{AutoDetect=Disabled,AutoProxy=Disabled,ProxyServer=Enabled,ProxyServerSettings{Address="
            "http=http://pr\xc3\xb8xy.example:8080;https=http://caf\xc3\xa9.example:3128}}");
}

}  // namespace
