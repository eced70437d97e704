/*
 * Resolves the folder of the running program much as a shell would have found it: an absolute
 * argument first, then the current folder, then each PATH entry in order. Empty PATH entries are
 * skipped rather than taken as the current folder.
 */
#include "server/ProgramFolder.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include "common/Utils.h"

wxString FindProgramFolder(const wxString& argument, const wxString& currentFolder, const wxString& searchPath) {
  if (argument.empty()) return wxString();
  if (wxIsAbsolutePath(argument)) return wxFileName(argument).GetPath();
  // A trailing slash makes wxFileName read currentFolder as a folder rather than as a file name.
  wxFileName inCurrent(currentFolder.EndsWith("/") ? currentFolder : currentFolder + "/", wxEmptyString);
  inCurrent = wxFileName(inCurrent.GetPath() + "/" + argument);
  if (inCurrent.FileExists()) {
    // Resolves "." and ".." parts, so "../bin/app" yields an absolute folder.
    inCurrent.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return inCurrent.GetPath();
  }
  // A name with a folder part was meant relative to the current folder.
  if (argument.Contains("/")) return wxString();
  for (const wxString& folder : SplitString(searchPath, ":")) {
    if (folder.empty()) continue;
    wxFileName candidate(folder, argument);
    if (candidate.FileExists()) return candidate.GetPath();
  }
  return wxString();
}
