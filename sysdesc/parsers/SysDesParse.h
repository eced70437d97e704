#pragma once

#include <wx/string.h>

class Xml2Document;

// Reads a system description's report (the outside library's XML under
// "sysinfo") in the layout of one release of that library. The document
// belongs to the caller and must outlive the parser; the parser only reads
// it and adds the graphics element under "additional".
class SysDesParse {
 public:
  explicit SysDesParse(Xml2Document& document) : document_(document) {}
  virtual ~SysDesParse() = default;
  SysDesParse(const SysDesParse&) = delete;
  SysDesParse& operator=(const SysDesParse&) = delete;

  // The monitor's current resolution as the report states it.
  virtual wxString GetCurrentResolution() = 0;
  // Builds "graphics" under "additional" from the report's video adapters.
  virtual void AddGraphicsFromReport() = 0;

 protected:
  // Sets the paths of the class's own release. Each constructor calls its
  // own class's version, so a release keeps what its predecessors set and
  // replaces only what it changes.
  virtual void InitPaths() = 0;

  Xml2Document& document_;
  wxString additionalPath_;
  wxString hardwarePath_;
  wxString videoPagePath_;
  wxString currentResolutionPath_;
  wxString videoAdapterPath_;
};
