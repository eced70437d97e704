#include "common/FileSizeLimits.h"

#include <wx/filename.h>
#include <wx/log.h>

bool CheckFileSize(const char* method, const wxString& path, uint64_t limit, const wxString& kind) {
  if (!wxFileName::Exists(path, wxFILE_EXISTS_ANY)) return true;
  // A device or a pipe has no size to check and may never end.
  if (!wxFileName::Exists(path, wxFILE_EXISTS_REGULAR)) {
    wxLogWarning("%s: %s is not a regular file", method, path);
    return false;
  }
  const wxULongLong size = wxFileName::GetSize(path);
  if (size != wxInvalidSize && size.GetValue() > limit) {
    wxLogWarning("%s: %s is %llu bytes, more than the %llu a %s may have", method, path,
                 static_cast<unsigned long long>(size.GetValue()), static_cast<unsigned long long>(limit), kind);
    return false;
  }
  return true;
}
