#include "common/UnattendedBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/debug.h>

namespace unattended {

bool IsOn() {
  const char* value = std::getenv(kVariable);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void ReportBox(const wxString& text, const wxString& caption) {
  wxString line = caption + ": " + text;
  if (!line.EndsWith("\n")) line += "\n";
  const wxScopedCharBuffer bytes = line.utf8_str();
  std::fwrite(bytes.data(), 1, bytes.length(), stderr);
  std::fflush(stderr);
}

namespace {

void ReportAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message) {
  ReportBox(wxString::Format("%s:%d: %s: assertion \"%s\" failed: %s", file, line, function, condition, message),
            "Assertion");
}

}  // namespace

void ReportAssertionsWhenUnattended() {
  if (IsOn()) wxSetAssertHandler(ReportAssertion);
}

}  // namespace unattended
