#include "platform/XdgAutostart.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "platform/AtomicFile.h"
#include "platform/ControlCharacters.h"
#include "platform/DurableFiles.h"
#include "platform/EnvironmentText.h"

namespace platform {
namespace {

bool WriteWhole(const wxString& path, const wxScopedCharBuffer& bytes) {
  AtomicFile file(path);
  return file.Create() && file.Write(bytes.data(), bytes.length()) && file.Commit();
}

}  // namespace

wxString XdgAutostart::EntryFile(const wxString& name) const {
  wxString folder = configFolder_;
  if (folder.empty() && (!GetEnvironmentText("XDG_CONFIG_HOME", folder) || folder.empty() || !wxIsAbsolutePath(folder))) {
    wxString home;
    if (!GetEnvironmentText("HOME", home) || home.empty()) return wxString();
    folder = home + "/.config";
  }
  return folder + "/autostart/" + name + ".desktop";
}

wxString XdgAutostart::QuoteExecArgument(const wxString& argument) {
  // Inside quotes the four characters below take a backslash; "%" is the
  // field-code character everywhere and is doubled.
  bool needsQuotes = argument.empty();
  wxString quoted;
  for (const wxUniChar character : argument) {
    if (wxString(" \t\n\"'\\><~|&;$*?#()`=").Find(character) != wxNOT_FOUND) needsQuotes = true;
    if (character == '"' || character == '`' || character == '$' || character == '\\') quoted += '\\';
    if (character == '%') quoted += '%';
    quoted += character;
  }
  return needsQuotes ? "\"" + quoted + "\"" : quoted;
}

bool XdgAutostart::Set(const wxString& name, const wxString& program, const wxString& benchmarkDir) {
  const wxString file = EntryFile(name);
  // A line break would end the entry's value early, and any control
  // character would reach the log raw below: such a text is named, never
  // shown.
  const struct {
    const wxString& text;
    const char* what;
  } texts[] = {{name, "entry's name"}, {program, "program's path"}, {benchmarkDir, "benchmark folder"},
               {file, "entry's file"}};
  for (const auto& text : texts) {
    if (HoldsControlCharacter(text.text)) {
      wxLogError("XdgAutostart::Set: the %s holds a line break or another control character; no entry is written",
                 text.what);
      return false;
    }
  }
  if (file.empty() || !wxIsAbsolutePath(program)) {
    wxLogError("XdgAutostart::Set: no place for the entry %s of %s", name, program);
    return false;
  }
  // env reads every word that holds a "=" as one more assignment, a path
  // included: the program is started from its own folder by a name that
  // holds none, whatever the folders above it hold.
  const wxFileName programFile(program);
  const wxString programName = programFile.GetFullName();
  if (programName.empty() || programName.Contains("=")) {
    wxLogError("XdgAutostart::Set: the program's name \"%s\" cannot follow an assignment of env", programName);
    return false;
  }
  const wxString folder = wxFileName(file).GetPath();
  if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) {
    wxLogError("XdgAutostart::Set: unable to create %s", folder);
    return false;
  }
  // The Exec value is read as a string value first (where "\\" stands for
  // one backslash) and then split by the quoting rules, so the backslashes
  // of the quoting are escaped once more.
  const wxString programFolder = programFile.GetPath().empty() ? wxString("/") : programFile.GetPath();
  wxString exec = "env -C " + QuoteExecArgument(programFolder) + " " +
                  QuoteExecArgument("BENCHMARK_DIR=" + benchmarkDir) + " " + QuoteExecArgument("./" + programName);
  exec.Replace("\\", "\\\\");
  const wxString entry = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  const wxScopedCharBuffer bytes = entry.utf8_str();
  if (!WriteWhole(file, bytes)) {
    wxLogError("XdgAutostart::Set: unable to write %s", file);
    return false;
  }
  return true;
}

bool XdgAutostart::Remove(const wxString& name) {
  const wxString file = EntryFile(name);
  if (file.empty() || !wxFileExists(file)) return true;
  // A removal lost to a power cut would start the ended run's program again.
  return RemoveFileDurably(file, "XdgAutostart::Remove");
}

bool XdgAutostart::Exists(const wxString& name) {
  const wxString file = EntryFile(name);
  return !file.empty() && wxFileExists(file);
}

void XdgAutostart::RemoveLeftovers(const wxString& name) {
  const wxString file = EntryFile(name);
  if (!file.empty()) AtomicFile::RemoveLeftovers(file);
}

}  // namespace platform
