#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/ConfigFile.h"

// Where the harness records the workload files it has decrypted (stored
// form; expand with ExpandPath).
constexpr char HARNESS_STATE_FILE[] = "%BENCHMARK_DIR%/bin/harstate.xml";

// The harness state file: a signed document, root "state", with one
// "encrypt" element per decrypted file name, so that files left in plain form
// by a crash or reboot are put back at the next start of either program.
class HarnessState : public ConfigFile {
 public:
  HarnessState();
  ~HarnessState() override;

  // Appends one "encrypt" element per name, holding the name as stored.
  void AddEncryptedFiles(const wxArrayString& fileNames);
  // The names of every "encrypt" element, in document order; empty without
  // a document.
  wxArrayString GetEncryptedFiles();

  // Signs the whole document and writes it whole, replacing the file.
  bool Save(const wxString& fileName) override;
  // Reads the file and, with `verify`, checks its signature. A file that
  // fails the check leaves no document behind, so nothing it lists can be
  // acted on.
  bool Read(const wxString& fileName, bool verify);
  // Any second argument but the flag does not compile (see ConfigFile).
  template <typename T>
  bool Read(const wxString&, T) = delete;
  // After a successful Read: puts every listed file back in its encrypted
  // form, then removes the state file. A file that could not be put back
  // keeps the state file in place (false).
  bool CleanState(const wxString& fileName);

 private:
  // The state file always has the root "state": callers use the Read above.
  using ConfigFile::Read;
};

// What both programs do at start: when a state file exists at `fileName`,
// read it with its signature checked and clean it. True when no file was
// there or it was cleaned; false when it could not be read, failed its
// signature, or could not be cleaned (the file then stays), and when
// something other than a file (a folder, a device, a pipe) is in its place.
bool CleanLeftoverHarnessState(const wxString& fileName = HARNESS_STATE_FILE);
