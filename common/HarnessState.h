#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/ConfigFile.h"
#include "common/EncryptedFiles.h"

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

  // Appends one "encrypt" element per name, holding the name as stored and,
  // in its "sha" attribute, the hash `hashes` lists for it (none when none
  // is listed): the digest its encrypted form must have to be put back.
  void AddEncryptedFiles(const wxArrayString& fileNames, const ListedHashes& hashes = {});
  // The hashes recorded with the names: name → "sha", names without one left
  // out.
  ListedHashes GetRecordedHashes();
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
  // form, checked against the hash recorded with it, then removes the state
  // file. A file that could not be put back keeps the state file in place
  // (false) and adds to `notPutBack` (when given) a text naming it and why.
  bool CleanState(const wxString& fileName, wxArrayString* notPutBack = nullptr);

 private:
  // The state file always has the root "state": callers use the Read above.
  using ConfigFile::Read;
};

// What both programs do at start: when a state file exists at `fileName`,
// read it with its signature checked and clean it. True when no file was
// there or it was cleaned; false when it could not be read, failed its
// signature, or could not be cleaned (the file then stays), and when
// something other than a file (a folder, a device, a pipe) is in its place.
// A sound file whose listed files could not all be put back adds to
// `notPutBack` (when given) one text per such file, naming it and why.
bool CleanLeftoverHarnessState(const wxString& fileName = HARNESS_STATE_FILE, wxArrayString* notPutBack = nullptr);
