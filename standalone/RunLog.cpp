#include "standalone/RunLog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

namespace {

// More than this many logs of one name in one folder is something else.
constexpr int kMostNamesTried = 1000;

bool ReadWhole(const wxString& path, std::string& bytes) {
  std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

RunLog::Moved RunLog::MoveIntoRunFolder(const wxString& logFile, const wxString& runFolder, const char* caller) {
  Moved moved;
  wxString folder = runFolder;
  if (!folder.EndsWith("/")) folder += "/";
  const wxString target = folder + wxFileName(logFile).GetFullName();
  // Without a file to move, whatever is written next goes there directly.
  moved.file = target;
  std::string log;
  if (!wxFileExists(logFile)) return moved;
  if (!ReadWhole(logFile, log)) {
    wxLogWarning("%s: unable to read %s", caller, logFile);
    moved.file = logFile;
    moved.inRunFolder = false;
    return moved;
  }
  // A copy made before the earlier end was stopped is where this log
  // begins; one whose source was removed already is an earlier part.
  std::string earlier;
  if (wxFileExists(target) && ReadWhole(target, earlier) && log.compare(0, earlier.size(), earlier) != 0)
    log = earlier + log;
  bool copied = false;
  {
    wxLogNull quiet;
    platform::AtomicFile copy(target);
    copied = copy.Create() && copy.Write(log.data(), log.size()) && copy.Commit();
  }
  if (copied) {
    if (!platform::RemoveName(logFile))
      wxLogWarning("%s: copied %s to %s but cannot remove it: %s", caller, logFile, target,
                   wxString::FromUTF8(std::strerror(errno)));
    return moved;
  }
  wxLogWarning("%s: unable to copy logfile from %s to %s", caller, logFile, target);
  moved.inRunFolder = false;
  wxString runName = runFolder;
  while (runName.EndsWith("/")) runName.RemoveLast();
  const wxString kept = RenameBeside(logFile, wxFileName(runName).GetFullName(), caller);
  moved.file = kept.empty() ? logFile : kept;
  return moved;
}

wxString RunLog::SetAside(const wxString& logFile) {
  if (!wxFileExists(logFile)) return wxString();
  const wxDateTime written = wxFileName(logFile).GetModificationTime();
  const wxString when = written.IsValid() ? written.Format("%Y-%m-%d %H.%M.%S") : wxString("earlier");
  return RenameBeside(logFile, when, "RunLog::SetAside");
}

wxString RunLog::RenameBeside(const wxString& logFile, const wxString& suffix, const char* caller) {
  const wxFileName name(logFile);
  const wxString extension = name.GetExt().empty() ? wxString() : "." + name.GetExt();
  for (int number = 1; number <= kMostNamesTried; ++number) {
    const wxString tail = number == 1 ? suffix : wxString::Format("%s-%d", suffix, number);
    const wxString renamed = name.GetPath() + "/" + name.GetName() + "-" + tail + extension;
    if (platform::NameExists(renamed)) continue;
    // A rename takes no space, and the folder's flush keeps it after a
    // power cut.
    const auto folder = platform::OpenedFolder::Open(name.GetPath(), wxString());
    if (folder && folder->Rename(name.GetFullName(), wxFileName(renamed).GetFullName())) return renamed;
    wxLogWarning("%s: unable to rename %s to %s: %s", caller, logFile, renamed,
                 wxString::FromUTF8(std::strerror(errno)));
    return wxString();
  }
  wxLogWarning("%s: no free name beside %s", caller, logFile);
  return wxString();
}
