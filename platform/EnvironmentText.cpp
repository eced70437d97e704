/*
 * Reads a variable with getenv and decodes it as UTF-8.
 */
#include "platform/EnvironmentText.h"

#include <cstdlib>

namespace platform {

bool GetEnvironmentText(const wxString& name, wxString& value) {
  const char* raw = std::getenv(name.utf8_str());
  if (raw == nullptr) return false;
  const wxString text = wxString::FromUTF8(raw);
  // Empty text from a non-empty value means it was not UTF-8.
  if (text.empty() && *raw != '\0') return false;
  value = text;
  return true;
}

}  // namespace platform
