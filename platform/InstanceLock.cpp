#include "platform/InstanceLock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <wx/log.h>
#include <wx/utils.h>

#include "platform/AbstractSocketName.h"
#include "platform/EnvironmentText.h"

namespace platform {

InstanceLock::InstanceLock(const wxString& name, const wxString& scope) {
  wxString where = scope;
  if (where.empty() && (!GetEnvironmentText("XDG_RUNTIME_DIR", where) || where.empty()))
    where = wxString::Format("uid %lu", static_cast<unsigned long>(getuid()));
  const std::string claim =
      "Vantora/instance/" + NameDigest(std::string(where.utf8_str())) + "/" + std::string(name.utf8_str());
  bool taken = false;
  descriptor_ = BindAbstractName(claim, &taken);
  if (descriptor_ >= 0) return;
  anotherRunning_ = taken;
  // Without the socket we cannot tell; running twice is the lesser harm
  // than refusing to run at all.
  if (!taken) wxLogWarning("%s: unable to claim %s: %s", "InstanceLock::InstanceLock", name, std::strerror(errno));
}

InstanceLock::~InstanceLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace platform
