#include "platform/EnvironmentProxySettings.h"

#include <utility>
#include <vector>

#include "platform/EnvironmentText.h"

namespace platform {

namespace {

// A proxy URL reduced to its scheme, host and port: a user name and password
// before "@", and a path, query or fragment after the address, stay on the
// machine, since the description goes into the signed results file and to
// any controller that asks.
wxString SchemeHostAndPort(const wxString& url) {
  wxString scheme;
  wxString rest = url;
  const size_t schemeEnd = url.find("://");
  if (schemeEnd != wxString::npos) {
    scheme = url.substr(0, schemeEnd + 3);
    rest = url.substr(schemeEnd + 3);
  }
  // The last "@" ends the credentials even when a password holds a "/" or
  // "@" of its own, as people write them unencoded.
  const size_t at = rest.rfind('@');
  if (at != wxString::npos) rest = rest.substr(at + 1);
  const size_t addressEnd = rest.find_first_of("/?#");
  return scheme + (addressEnd == wxString::npos ? rest : rest.substr(0, addressEnd));
}

}  // namespace

EnvironmentProxySettings::EnvironmentProxySettings()
    : lookup_([](const wxString& name, wxString& value) { return GetEnvironmentText(name, value); }) {}

wxString EnvironmentProxySettings::Variable(const wxString& name) const {
  for (const wxString& spelling : {name, name.Upper()}) {
    wxString value;
    if (lookup_ && lookup_(spelling, value)) {
      value.Trim(true).Trim(false);
      if (!value.empty()) return SchemeHostAndPort(value);
    }
  }
  return wxString();
}

bool EnvironmentProxySettings::QueryProxySettings(ProxySettings& settings) {
  settings = ProxySettings();
  settings.flags = ProxySettings::kDirect;
  std::vector<std::pair<wxString, wxString>> proxies;
  for (const char* protocol : {"http", "https", "ftp"}) {
    const wxString server = Variable(wxString(protocol) + "_proxy");
    if (!server.empty()) proxies.emplace_back(protocol, server);
  }
  if (proxies.empty()) {
    settings.proxyServer = Variable("all_proxy");
  } else {
    bool oneServer = true;
    for (const auto& proxy : proxies) oneServer = oneServer && proxy.second == proxies.front().second;
    if (oneServer && proxies.size() == 3) {
      settings.proxyServer = proxies.front().second;
    } else {
      for (const auto& proxy : proxies) {
        if (!settings.proxyServer.empty()) settings.proxyServer += ";";
        settings.proxyServer += proxy.first + "=" + proxy.second;
      }
    }
  }
  if (!settings.proxyServer.empty()) settings.flags |= ProxySettings::kProxy;
  return true;
}

}  // namespace platform
