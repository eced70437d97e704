#include "tools/support/SignedFileTool.h"

#include "common/ConfigFile.h"
#include "common/KeyTable.h"

bool SignFileWithRole(const wxString& fileName, const wxString& signedPath, int role) {
  const wxString key = GetKey(role);
  ConfigFile file;
  return !key.empty() && file.Read(fileName, "") && file.Sign(key, signedPath) && file.Save(fileName);
}

bool CheckFileWithRole(const wxString& fileName, const wxString& signedPath, int role) {
  const wxString key = GetKey(role);
  ConfigFile file;
  return !key.empty() && file.Read(fileName, "") && file.CheckSig(key, signedPath);
}
