#pragma once

#include <array>
#include <map>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/ConfigFile.h"
#include "harness/ScriptList.h"

// One scenario file: name, version, time-out, scoring values, the scripts of
// its three sections ("initialize", "scripts", "verify") and its security
// list of file hashes and encrypted files. The controller reads it from disk,
// the harness loads it from a request's text; the system never writes one.
class Scenario : public ConfigFile {
 public:
  // Holds an empty document whose root is "scenario".
  Scenario();
  ~Scenario() override;

  // Loads the document from `text` (validated against the schema it names),
  // checks its signature when asked, and parses it. False, with a verbose
  // line, at the first failure.
  bool Load(const wxString& text, bool checkSignature);
  // The same for a stored file name (variables and "\" expanded).
  bool Read(const wxString& fileName, bool checkSignature);
  // Any second argument but the flag does not compile (see ConfigFile).
  template <typename T>
  bool Load(const wxString&, T) = delete;
  template <typename T>
  bool Read(const wxString&, T) = delete;

  // Reads the document into the fields. Missing header values read as 0, a
  // missing section as an empty one; a loaded document always parses.
  bool Parse() override;

  // Walks a section: `restart` puts its cursor on the first script, otherwise
  // the cursor moves one on. Returns the script there, or null at the end and
  // for a section name other than the three (exact spelling). The item
  // belongs to this scenario.
  ScriptItem* GetNextScript(const wxString& section, bool restart);
  // The number of scripts of a section; -1 for an unknown section name.
  int GetScriptCount(const wxString& section) const;

  const wxString& GetName() const { return name_; }
  const wxString& GetVersion() const { return version_; }
  int GetTimeout() const { return timeout_; }
  int GetOpCount() const { return opCount_; }
  int GetCalibration() const { return calibration_; }
  int GetMinIters() const { return minIters_; }

  // The stored names of the encrypted files, in document order.
  wxArrayString GetEncryptedFiles() const { return encryptedFiles_; }
  // The security list's hashes: file name as written → expected SHA-1 text.
  const std::map<wxString, wxString>& GetHashes() const { return hashes_; }

  // True when every listed file with a non-empty expected hash exists and its
  // SHA-1 equals that text exactly (lowercase hexadecimal). Logs nothing.
  bool CheckHashes() const;

 private:
  // The root element is fixed: callers use the overloads above.
  using ConfigFile::Load;
  using ConfigFile::Read;
  // The index of a section name in sections_, or -1 (with a verbose line
  // naming `method`).
  static int SectionIndex(const char* method, const wxString& section);
  void ParseSecurity();
  void ParseSection(const wxString& path, ScriptList& list);
  void Clear();

  wxString name_;
  wxString version_;
  int calibration_ = -1;
  int timeout_ = -1;
  int opCount_ = -1;
  int minIters_ = 1;
  // "initialize", "scripts", "verify".
  std::array<ScriptList, 3> sections_;
  // Stored file name -> expected SHA-1; a later entry for a name wins.
  std::map<wxString, wxString> hashes_;
  wxArrayString encryptedFiles_;
};
