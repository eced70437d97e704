#pragma once

// This machine's own system description, as the harness's system-description
// step answers it: the report of the library stand-in at `siwLibrary` and
// the probes over the machine's own files (only read, nothing written), as
// formatted XML text; empty when it cannot be taken.
#include <wx/string.h>

#include "common/Xml2Document.h"
#include "platform/EnvironmentProxySettings.h"
#include "platform/Platform.h"
#include "platform/RegistryStore.h"
#include "platform/SysfsGraphicsAdapters.h"
#include "platform/SysfsManagementQuery.h"
#include "platform/SysfsTunerDevices.h"
#include "platform/x11/X11DesktopComposition.h"
#include "sysdesc/SysDesController.h"

namespace machine_description {

// The readers of the machine, installed while they live.
struct MachineReaders {
  platform::SysfsManagementQuery query{"/", {}};
  platform::RegistryStore registry{"/", "/nonexistent/vantora-bench-registry"};
  platform::SysfsGraphicsAdapters adapters{"/"};
  platform::SysfsTunerDevices tuners{"/"};
  platform::EnvironmentProxySettings proxy;
  platform::X11DesktopComposition composition;
  platform::ScopedPlatform<platform::IManagementQuery> queryGuard{query};
  platform::ScopedPlatform<platform::IRegistry> registryGuard{registry};
  platform::ScopedPlatform<platform::IGraphicsAdapters> adaptersGuard{adapters};
  platform::ScopedPlatform<platform::ITunerDevices> tunersGuard{tuners};
  platform::ScopedPlatform<platform::IProxySettings> proxyGuard{proxy};
  platform::ScopedPlatform<platform::IDesktopComposition> compositionGuard{composition};
};

inline wxString MachineSystemDescription(const wxString& siwLibrary) {
  MachineReaders readers;
  SysDesController controller(siwLibrary);
  if (!controller.QuerySysDesc(true)) return wxString();
  Xml2Document description;
  description.SetEncoding("UTF-8");
  if (!description.LoadString(controller.GetDocumentText(), true)) return wxString();
  return description.ToString(true);
}

}  // namespace machine_description
