#include "common/UnattendedBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace unattended
