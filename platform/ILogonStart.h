#pragma once

#include <wx/string.h>

namespace platform {

// Programs started when the user logs on: the benchmark program registers
// itself while a run is under way, so that the run goes on after a reboot.
// A false leaves whatever entry was there before. Main thread only.
class ILogonStart {
 public:
  ILogonStart() = default;
  virtual ~ILogonStart() = default;
  ILogonStart(const ILogonStart&) = delete;
  ILogonStart& operator=(const ILogonStart&) = delete;

  // Registers `program` (an absolute path) under `name`, started with
  // BENCHMARK_DIR set to `benchmarkDir`; replaces an entry of that name.
  // False when the entry could not be written, also when a text holds a
  // control character, which no entry can carry.
  virtual bool Set(const wxString& name, const wxString& program, const wxString& benchmarkDir) = 0;
  // Removes the entry; true when none is left (also when there was none).
  virtual bool Remove(const wxString& name) = 0;
  // Whether an entry of that name is registered.
  virtual bool Exists(const wxString& name) = 0;
  // Removes what writers of the entry killed before they finished left
  // beside it.
  virtual void RemoveLeftovers(const wxString& name) = 0;
};

}  // namespace platform
