#pragma once

#include <cstdint>

#include <wx/string.h>

namespace platform {

// The proxy settings of the default internet connection.
struct ProxySettings {
  static constexpr uint32_t kDirect = 1;
  static constexpr uint32_t kProxy = 2;
  static constexpr uint32_t kAutoProxyUrl = 4;
  static constexpr uint32_t kAutoDetect = 8;

  uint32_t flags = 0;
  // "host:port" when one proxy serves every protocol, else
  // "http=host:port;https=host:port;..." for those that have one; each
  // address with its scheme, host and port only, never a user name or
  // password, since the settings go into the system description.
  wxString proxyServer;
  wxString autoConfigUrl;
};

// Implementations keep no state between calls, so any thread may ask.
class IProxySettings {
 public:
  IProxySettings() = default;
  virtual ~IProxySettings() = default;
  IProxySettings(const IProxySettings&) = delete;
  IProxySettings& operator=(const IProxySettings&) = delete;

  // False when the settings cannot be read.
  virtual bool QueryProxySettings(ProxySettings& settings) = 0;
};

}  // namespace platform
