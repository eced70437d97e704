#pragma once

#include "platform/ILogonStart.h"

namespace platform {

// Log-on entries as XDG autostart files "<config>/autostart/<name>.desktop",
// where <config> is $XDG_CONFIG_HOME, else $HOME/.config, read at each call
// unless a folder is given. Files are written whole or not at all. The
// entry's Exec line is `env -C <program folder> BENCHMARK_DIR=<folder>
// ./<program name>`: env takes every word with a "=" for an assignment, and
// only the program's own name is sure to hold none.
class XdgAutostart : public ILogonStart {
 public:
  XdgAutostart() = default;
  explicit XdgAutostart(const wxString& configFolder) : configFolder_(configFolder) {}

  bool Set(const wxString& name, const wxString& program, const wxString& benchmarkDir) override;
  bool Remove(const wxString& name) override;
  bool Exists(const wxString& name) override;
  void RemoveLeftovers(const wxString& name) override;

  // The entry's file; empty when no configuration folder is known.
  wxString EntryFile(const wxString& name) const;
  // One argument of an Exec line, quoted when it needs to be.
  static wxString QuoteExecArgument(const wxString& argument);

 private:
  wxString configFolder_;
};

}  // namespace platform
