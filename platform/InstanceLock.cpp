#include "platform/InstanceLock.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/utils.h>

#include "platform/EnvironmentText.h"

namespace platform {

InstanceLock::InstanceLock(const wxString& name, const wxString& folder) {
  wxString where = folder;
  std::string suffix;
  if (where.empty() && (!GetEnvironmentText("XDG_RUNTIME_DIR", where) || where.empty())) {
    where = "/tmp";
    suffix = "-" + std::to_string(getuid());
  }
  const std::string path = std::string((where + "/" + name).utf8_str()) + suffix + ".lock";
  descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor_ < 0) {
    // Without a lock file we cannot tell; running twice is the lesser harm
    // than refusing to run at all.
    wxLogWarning("InstanceLock::InstanceLock: unable to open %s (errno %d)", wxString::FromUTF8(path), errno);
    return;
  }
  if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) anotherRunning_ = (errno == EWOULDBLOCK);
}

InstanceLock::~InstanceLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace platform
