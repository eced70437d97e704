#include "platform/EnvironmentProxySettings.h"

#include <utility>
#include <vector>

#include "platform/EnvironmentText.h"

namespace platform {

namespace {

// A proxy URL reduced to its scheme, host and port: a user name and password,
// and a path, query or fragment after the address, stay on the machine, since
// the description goes into the signed results file and to any controller
// that asks. People write credentials unencoded, so a password may hold "@",
// "/", ":" or "://" of its own, with or without a scheme before it, and a
// path may hold an "@": what reaches the results is the scheme and the part
// that reads as host and port, never the text before it.

bool IsSchemeText(const wxString& text) {
  if (text.empty() || !wxIsascii(text[0]) || !wxIsalpha(text[0])) return false;
  for (const wxUniChar c : text)
    if (!c.IsAscii() || !(wxIsalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  return true;
}

// The schemes a proxy is reached by. With credentials in the value, only one
// of these counts as a scheme: a user name spelt like a scheme before a
// password starting "//" must not reach the results as one.
bool IsProxyScheme(const wxString& scheme) {
  const wxString lower = scheme.Lower();
  for (const char* known : {"http", "https", "socks", "socks4", "socks4a", "socks5", "socks5h", "ftp"})
    if (lower == known) return true;
  return false;
}

// Where a host name, IPv4 address or bracketed IPv6 address with an
// optional numeric port starts a text and ends it or meets "/", "?" or "#":
// its end, or npos when the text does not start so.
size_t HostAndPortEnd(const wxString& text, size_t start, bool& hasPort) {
  size_t at = start;
  if (at < text.size() && text[at] == '[') {
    at = text.find(']', at);
    if (at == wxString::npos) return wxString::npos;
    ++at;
  } else {
    while (at < text.size()) {
      const wxUniChar c = text[at];
      if (c.IsAscii() && !(wxIsalnum(c) || c == '.' || c == '-' || c == '_' || c == '~' || c == '%')) break;
      ++at;
    }
    if (at == start) return wxString::npos;
  }
  hasPort = false;
  if (at < text.size() && text[at] == ':') {
    const size_t digits = ++at;
    while (at < text.size() && text[at].IsAscii() && wxIsdigit(text[at])) ++at;
    if (at == digits) return wxString::npos;
    hasPort = true;
  }
  if (at < text.size() && wxString("/?#").find(text[at]) == wxString::npos) return wxString::npos;
  return at;
}

// The address of a value without its scheme. The address starts at the
// beginning or after an "@", and what follows it is a path, a query or a
// fragment; a password may hold "@" and "/" and a path may hold "@", so
// every start is weighed: one with a port wins over one without, since a
// proxy is named by host and port, and between equals the later one, so
// that no piece of a password can pass for the host.
wxString AddressOf(const wxString& rest) {
  wxString best;
  bool bestHasPort = false;
  const auto weigh = [&](size_t start) {
    bool hasPort = false;
    const size_t end = HostAndPortEnd(rest, start, hasPort);
    if (end == wxString::npos || (bestHasPort && !hasPort)) return;
    best = rest.substr(start, end - start);
    bestHasPort = hasPort;
  };
  weigh(0);
  for (size_t at = rest.find('@'); at != wxString::npos; at = rest.find('@', at + 1)) weigh(at + 1);
  if (!best.empty()) return best;
  // Nothing that reads as a host: whatever follows the credentials.
  wxString address = rest;
  const size_t lastAt = address.rfind('@');
  if (lastAt != wxString::npos) address = address.substr(lastAt + 1);
  return address.substr(0, address.find_first_of("/?#"));
}

wxString SchemeHostAndPort(const wxString& url) {
  const bool hasAt = url.find('@') != wxString::npos;
  const size_t schemeEnd = url.find("://");
  if (schemeEnd != wxString::npos) {
    const wxString name = url.substr(0, schemeEnd);
    if (IsSchemeText(name) && (!hasAt || IsProxyScheme(name)))
      return url.substr(0, schemeEnd + 3) + AddressOf(url.substr(schemeEnd + 3));
  }
  return AddressOf(url);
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
