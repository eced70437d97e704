/*
 * Sweeps writer leftovers out of a benchmark folder at three fixed levels: bin, each run folder
 * directly under Results, and each folder directly under that run's Errors. It adds up the counts
 * that platform::AtomicFile::RemoveLeftoversIn reports for each folder. Nothing deeper is walked.
 */
#include "common/WriterLeftovers.h"

#include <string>
#include <vector>

#include <wx/filename.h>

#include "platform/AtomicFile.h"
#include "platform/FolderEntries.h"

namespace {

// The folders right below `folder`, links to folders left out.
std::vector<wxString> SubFolders(const wxString& folder) {
  std::vector<wxString> folders;
  std::vector<std::string> names;
  // A folder that cannot be listed, such as a missing Results or Errors folder, gives no
  // subfolders, so that level adds nothing to the count.
  if (!platform::ListFolderEntries(std::string(folder.utf8_str()), names)) return folders;
  for (const std::string& name : names) {
    const wxString path = folder + "/" + wxString::FromUTF8(name);
    // With wxFILE_EXISTS_NO_FOLLOW a link to a folder fails this check, so the sweep never walks
    // through a link.
    if (wxFileName::Exists(path, wxFILE_EXISTS_DIR | wxFILE_EXISTS_NO_FOLLOW)) folders.push_back(path);
  }
  return folders;
}

}  // namespace

int RemoveBenchmarkWriterLeftovers(const wxString& benchmarkDir) {
  // bin is swept first, then each run folder and, inside each run, its error folders; the total is
  // the sum of every call's count.
  int removed = platform::AtomicFile::RemoveLeftoversIn(benchmarkDir + "/bin");
  for (const wxString& run : SubFolders(benchmarkDir + "/Results")) {
    removed += platform::AtomicFile::RemoveLeftoversIn(run);
    for (const wxString& error : SubFolders(run + "/Errors")) removed += platform::AtomicFile::RemoveLeftoversIn(error);
  }
  return removed;
}
