#include "common/UnattendedBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/debug.h>

#include "common/Utils.h"

namespace unattended {

bool IsOn() {
  const char* value = std::getenv(kVariable);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void ReportBox(const wxString& text, const wxString& caption) {
  // A box often carries a harness's, a script's or the environment's text:
  // shown escaped, a line break in it cannot begin a line of its own on the
  // standard error output, nor an escape sequence steer the terminal.
  const wxString line = ShownInLog(caption + ": " + text, SHOWN_WHOLE) + "\n";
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
