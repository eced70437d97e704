#include "harness/actions/ActionCleanPrefetchFolder.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "platform/EnvironmentText.h"
#include "platform/FileNames.h"

ActionCleanPrefetchFolder::ActionCleanPrefetchFolder(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_PREFETCH_FOLDER;
}

void ActionCleanPrefetchFolder::DoWork() {
  wxString windir;
  if (!platform::GetEnvironmentText("windir", windir)) {
    SetStatus(1);
    return;
  }
  const wxString folder = windir + "/Prefetch";
  if (!platform::IsFolderNotLink(folder)) {
    // A link in its place could lead the deletion anywhere, "/" included.
    if (platform::IsLink(folder))
      wxLogError("%s: %s is a link, not a folder; nothing is deleted", "ActionCleanPrefetchFolder::DoWork", folder);
    SetStatus(1);
    return;
  }
  wxDir dir(folder);
  if (!dir.IsOpened()) {
    SetStatus(1);
    return;
  }
  // Symbolic links are taken as files: the link goes, never what it points
  // to, so a link inside the folder cannot lead the deletion elsewhere.
  wxFileList list;
  {
    // A folder that cannot be read is left as it is, like a file in use.
    wxLogNull quiet;
    dir.Traverse(list, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
  }
  list.DeleteAll();
  SetStatus(0);
}

wxDirTraverseResult ActionCleanPrefetchFolder::wxFileList::OnFile(const wxString& filename) {
  files_.Add(filename);
  return wxDIR_CONTINUE;
}

wxDirTraverseResult ActionCleanPrefetchFolder::wxFileList::OnDir(const wxString& dirname) {
  directories_.Add(dirname);
  return wxDIR_CONTINUE;
}

void ActionCleanPrefetchFolder::wxFileList::DeleteAll() {
  for (const wxString& file : files_) {
    wxLogVerbose("%s: deleting current file %s", "ActionCleanPrefetchFolder::wxFileList::DeleteAll", file);
    // Files in use or not ours to remove stay, without a complaint.
    wxLogNull quiet;
    wxRemoveFile(file);
  }
  // A folder is recorded before the folders inside it: removed the other way
  // round, each is empty when its turn comes.
  for (size_t i = directories_.size(); i-- > 0;) {
    const wxString& directory = directories_[i];
    wxLogVerbose("%s: deleting current directory %s", "ActionCleanPrefetchFolder::wxFileList::DeleteAll", directory);
    wxLogNull quiet;
    wxRmdir(directory);
  }
}
