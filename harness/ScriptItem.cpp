#include "harness/ScriptItem.h"

#include "common/Utils.h"

ScriptItem::ScriptItem(const wxString& command, bool concurrent, bool background)
    : command_(command), baseName_(ScriptBaseName(command)), concurrent_(concurrent), background_(background) {}

wxString ScriptBaseName(const wxString& command) {
  const wxString path = ExpandFileName(command);
  wxString name = path.AfterLast('/');
  // A leading dot starts a hidden file's name, not an extension.
  const int dot = name.Find('.', true);
  if (dot > 0) name.Truncate(static_cast<size_t>(dot));
  return name;
}
