#pragma once

#include <wx/arrstr.h>
#include <wx/dir.h>

#include "harness/ActionNormal.h"

// The "prefetchfolder" step: empties "%windir%/Prefetch", so that no program
// of a run starts faster for having been traced on an earlier run. Status 1
// when "windir" is unset or the folder does not exist (the usual case on
// Linux) or is a link, 0 otherwise, whatever could not be removed. Links
// inside it are removed as links, never followed.
class ActionCleanPrefetchFolder : public ActionNormal {
 public:
  ActionCleanPrefetchFolder(wxEvtHandler* owner, int completionEventId);

  void DoWork() override;

  // Records every file and directory below a folder, in the order the
  // traversal shows them: a directory's subdirectories before its files,
  // each subdirectory before what lies inside it.
  class wxFileList : public wxDirTraverser {
   public:
    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

    // Removes the recorded files in the order recorded, then the recorded
    // directories deepest first; what cannot be removed stays.
    void DeleteAll();

    const wxArrayString& GetFiles() const { return files_; }
    const wxArrayString& GetDirectories() const { return directories_; }

   private:
    wxArrayString files_;
    wxArrayString directories_;
  };
};
