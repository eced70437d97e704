/*
 * Claims a folder by binding two abstract socket names built from the folder's device and inode:
 * one for the folder, and one for the folder joined with the claiming program. When the folder
 * name is already held, the constructor tries each listed program's name to learn which program
 * holds the folder.
 */
#include "platform/FolderClaim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <wx/log.h>

#include "platform/AbstractSocketName.h"

namespace platform {
namespace {

std::string ProgramClaim(const std::string& folderClaim, const wxString& program) {
  return folderClaim + "/" + NameDigest(std::string(program.utf8_str()));
}

}  // namespace

FolderClaim::FolderClaim(const wxString& folder, const wxString& program, const std::vector<wxString>& programs) {
  constexpr char kMethod[] = "FolderClaim::FolderClaim";
  struct stat info;
  if (::stat(folder.utf8_str(), &info) != 0) {
    wxLogWarning("%s: cannot look at %s: %s", kMethod, folder, std::strerror(errno));
    return;
  }
  const std::string claim = "Vantora/folder/" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
                            std::to_string(static_cast<unsigned long long>(info.st_ino));
  bool taken = false;
  folderName_ = BindAbstractName(claim, &taken);
  if (folderName_ >= 0) {
    // This name is bound only once the folder name is held, so whoever holds a folder also holds
    // its own program's name, which is what refused claims probe for.
    programName_ = BindAbstractName(ProgramClaim(claim, program), &taken);
    return;
  }
  if (!taken) {
    wxLogWarning("%s: unable to claim %s: %s", kMethod, folder, std::strerror(errno));
    return;
  }
  heldElsewhere_ = true;
  // The holder keeps its program's name as well: the one that cannot be
  // taken now names it.
  for (const wxString& other : programs) {
    const int probe = BindAbstractName(ProgramClaim(claim, other), &taken);
    // A probe that binds shows that this program is not the holder; closing it at once frees the
    // name again.
    if (probe >= 0) ::close(probe);
    if (taken) {
      holder_ = other;
      break;
    }
  }
}

FolderClaim::~FolderClaim() {
  // Both descriptors start at -1, so only names that were actually bound are closed.
  if (programName_ >= 0) ::close(programName_);
  if (folderName_ >= 0) ::close(folderName_);
}

}  // namespace platform
