#pragma once

#include <wx/string.h>

// One workload script of a scenario section, or (default-constructed) the
// placeholder of a pause. A plain record: the scenario that parsed it owns it.
class ScriptItem {
 public:
  // The pause placeholder: empty texts, no flags, no idle time.
  ScriptItem() = default;
  ScriptItem(const wxString& command, bool concurrent, bool background);

  const wxString& GetCommand() const { return command_; }
  // The name of the program part of the command, for status texts and logs.
  const wxString& GetBaseName() const { return baseName_; }
  bool IsConcurrent() const { return concurrent_; }
  bool IsBackground() const { return background_; }

  // The process id while the script runs, 0 otherwise. The process itself
  // belongs to whoever started it.
  long GetProcess() const { return process_; }
  void SetProcess(long pid) { process_ = pid; }

  // Milliseconds to pause after the script; -1 when none follows it.
  int GetIdleTime() const { return idleTime_; }
  void SetIdleTime(int milliseconds) { idleTime_ = milliseconds; }

 private:
  wxString command_;
  wxString baseName_;
  bool concurrent_ = false;
  bool background_ = false;
  long process_ = 0;
  int idleTime_ = -1;
};

// The base name of a command: the whole command, variables expanded, read as
// one path; what follows its last "/", without the extension. Arguments that
// hold a "/" therefore decide it: only status texts and log lines use it.
wxString ScriptBaseName(const wxString& command);
