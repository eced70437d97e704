#include "platform/EnvironmentProxySettings.h"

#include <utility>
#include <vector>

#include "platform/EnvironmentText.h"

namespace platform {

EnvironmentProxySettings::EnvironmentProxySettings()
    : lookup_([](const wxString& name, wxString& value) { return GetEnvironmentText(name, value); }) {}

wxString EnvironmentProxySettings::Variable(const wxString& name) const {
  for (const wxString& spelling : {name, name.Upper()}) {
    wxString value;
    if (lookup_ && lookup_(spelling, value)) {
      value.Trim(true).Trim(false);
      if (!value.empty()) return value;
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
