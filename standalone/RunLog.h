#pragma once

#include <wx/string.h>

// The application log of a run as files. While a run goes on its lines are
// appended to one file in the bin folder; once the run is over they belong
// in the run's folder, and no later run may find them there in the bin
// folder and carry them on as its own beginning. Main thread only.
class RunLog {
 public:
  // Where a finished run's log went.
  struct Moved {
    wxString file;            // where the log is now, or is to go when there was none; empty: nowhere
    bool inRunFolder = true;  // false: it could not be copied and stays in the bin folder
  };

  // Moves the log `logFile` into the folder `runFolder` under the same name:
  // copied whole (or not at all), then removed. The end of a run that was
  // stopped during its end and ended again finds part of the log there
  // already: the rest is added to it, never put over it. When the copy
  // fails (a full disk) the log is renamed, which takes no space, to
  // "<name>-<run folder's name><extension>" beside itself (the first free
  // name with "-2", "-3", ... after it), so that it stays the run's.
  // Failures are logged in `caller`'s name.
  static Moved MoveIntoRunFolder(const wxString& logFile, const wxString& runFolder, const char* caller);

  // Renames a log that `logFile` holds from before a run starts (the end of
  // an earlier run stopped while its log was copied, a start that ended
  // with an error) to "<name>-<time it was last written><extension>", so
  // that the run's log begins with its own lines. Returns the new name;
  // empty when there was nothing to rename or it could not be.
  static wxString SetAside(const wxString& logFile);

 private:
  // `logFile` renamed within its folder to its name with "-`suffix`" before
  // the extension, the first such name that is free; empty on failure.
  static wxString RenameBeside(const wxString& logFile, const wxString& suffix, const char* caller);
};
