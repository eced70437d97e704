/*
 * Appends an "InternetProxy" element under "additional" and fills it from the platform's proxy
 * settings. It writes three Enabled/Disabled switches, and after the auto-proxy and proxy-server
 * switches, when the flag is set and a text was given, a settings element with that address.
 */
#include "platform/IProxySettings.h"
#include "platform/Platform.h"
#include "sysdesc/SystemProbes.h"

namespace sysdesc {

namespace {

// Any set bit of `flag` in `flags` reads as "Enabled".
const char* FlagText(uint32_t flags, uint32_t flag) { return (flags & flag) != 0 ? "Enabled" : "Disabled"; }

}  // namespace

void AddInternetProxy(Xml2Node additional) {
  if (!additional.IsValid()) return;
  Xml2Node proxy = additional.NewChild("InternetProxy");
  platform::IProxySettings* source = platform::Get<platform::IProxySettings>();
  platform::ProxySettings settings;
  // The element is already appended, so a missing service or a failed query leaves "InternetProxy"
  // without children.
  if (source == nullptr || !source->QueryProxySettings(settings)) return;
  using Flags = platform::ProxySettings;
  proxy.NewChild("AutoDetect", FlagText(settings.flags, Flags::kAutoDetect));
  proxy.NewChild("AutoProxy", FlagText(settings.flags, Flags::kAutoProxyUrl));
  if ((settings.flags & Flags::kAutoProxyUrl) != 0 && !settings.autoConfigUrl.empty())
    proxy.NewChild("AutoProxySettings").NewChild("Address", settings.autoConfigUrl);
  proxy.NewChild("ProxyServer", FlagText(settings.flags, Flags::kProxy));
  if ((settings.flags & Flags::kProxy) != 0 && !settings.proxyServer.empty())
    proxy.NewChild("ProxyServerSettings").NewChild("Address", settings.proxyServer);
}

}  // namespace sysdesc
