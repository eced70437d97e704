#pragma once

#include <map>

#include <wx/string.h>

#include "platform/ILogonStart.h"

namespace platform {

// Keeps the entries in memory: name -> "program|benchmark folder".
class RecordingLogonStart : public ILogonStart {
 public:
  bool Set(const wxString& name, const wxString& program, const wxString& benchmarkDir) override {
    entries[name] = program + "|" + benchmarkDir;
    return true;
  }
  bool Remove(const wxString& name) override {
    entries.erase(name);
    return true;
  }
  bool Exists(const wxString& name) override { return entries.count(name) != 0; }
  // Entries in memory are written whole: nothing is ever left over.
  void RemoveLeftovers(const wxString&) override {}
  std::map<wxString, wxString> entries;
};

}  // namespace platform
