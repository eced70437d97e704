#pragma once

#include <wx/string.h>

namespace platform {

// A management query taken apart (see IManagementQuery for the form).
struct ManagementQueryText {
  wxString className;
  // Empty when the query has no condition.
  wxString conditionProperty;
  wxString conditionText;

  // False for anything but the one form: another column list, a second
  // condition, an unterminated or unquoted text, trailing words.
  static bool Parse(const wxString& query, ManagementQueryText& parsed);
};

}  // namespace platform
