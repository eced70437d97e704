#pragma once

#include <functional>

#include "platform/IProxySettings.h"

namespace platform {

// The proxy settings that the conventional environment variables give:
// http_proxy, https_proxy and ftp_proxy (each also in upper case, the lower
// case one first), and all_proxy for every protocol when none of those is
// set. A proxy for any protocol turns the proxy flag on; the direct flag is
// always on. Nothing in the environment asks for automatic detection or a
// configuration script, so those flags stay off. Each address keeps its
// scheme, host and port only: credentials in a proxy URL never leave the
// machine.
class EnvironmentProxySettings : public IProxySettings {
 public:
  // Looks a variable up: true with its value when it is set.
  using Lookup = std::function<bool(const wxString& name, wxString& value)>;

  // Reads the process's own environment.
  EnvironmentProxySettings();
  explicit EnvironmentProxySettings(Lookup lookup) : lookup_(std::move(lookup)) {}

  bool QueryProxySettings(ProxySettings& settings) override;

 private:
  wxString Variable(const wxString& name) const;

  Lookup lookup_;
};

}  // namespace platform
