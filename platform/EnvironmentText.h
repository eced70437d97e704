#pragma once

#include <wx/string.h>

namespace platform {

// The value of the environment variable `name`, read as UTF-8 whatever the
// process's locale: the toolkit's own reading decodes it with the locale's
// code page, and under the "C" locale every value with a character outside
// ASCII comes back empty. A value that is not UTF-8 counts as unset rather
// than as an empty text. False when the variable is not set.
bool GetEnvironmentText(const wxString& name, wxString& value);

}  // namespace platform
