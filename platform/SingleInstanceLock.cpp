/*
 * Makes sure only one copy of the program holds a claim, using an exclusive, non-blocking flock on
 * "<name>.lock" in the given folder. The constructor takes the claim and records whether another
 * process already holds it. The descriptor stays open until destruction, and closing it drops the
 * lock. DefaultFolder chooses the folder for callers that have none of their own.
 */
#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace platform {

SingleInstanceLock::SingleInstanceLock(const wxString& name, const wxString& folder) {
  const wxString path = wxFileName(folder, name + ".lock").GetFullPath();
  // O_CREAT makes the lock file on first use, with mode 0600. O_CLOEXEC keeps child processes from
  // inheriting the descriptor, and with it the lock.
  fd_ = open(path.utf8_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    wxLogWarning("%s: cannot open '%s': %s", "SingleInstanceLock::SingleInstanceLock", path,
                 wxString::FromUTF8(std::strerror(errno)));
    return;
  }
  int result = 0;
  do {
    // LOCK_NB makes the call fail at once instead of waiting when another descriptor holds the
    // lock. Only a signal interrupting the call (EINTR) makes it try again.
    result = flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Only EWOULDBLOCK counts as another holder. Any other failure leaves anotherRunning_ false
    // and holds no lock.
    anotherRunning_ = errno == EWOULDBLOCK;
    close(fd_);
    fd_ = -1;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  // Closing the descriptor drops the lock; the file stays, it holds nothing.
  if (fd_ >= 0) close(fd_);
}

wxString SingleInstanceLock::DefaultFolder() {
  wxString folder;
  // A variable that is set but empty falls through to the temporary folder, just as an unset one
  // does.
  if (wxGetEnv("XDG_RUNTIME_DIR", &folder) && !folder.empty()) return folder;
  return wxFileName::GetTempDir();
}

}  // namespace platform
