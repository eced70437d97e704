#pragma once

#include <wx/string.h>

namespace platform {

// Whether the character `code` is one that must never reach a log line, a
// terminal or a desktop entry raw: a control character (C0, DEL, C1), or a
// Unicode line or paragraph separator. Each of them can begin a line of its
// own or steer the window that shows the text.
bool IsControlCharacter(wxUint32 code);

// Whether `text` holds such a character.
bool HoldsControlCharacter(const wxString& text);

}  // namespace platform
