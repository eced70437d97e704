#pragma once

#include <wx/string.h>

// A run started where nobody can see the screen (a script, a private X
// server, a test) sets VANTORA_UNATTENDED=1 for both programs. Every message
// box then writes its caption and text to the standard error output and
// counts as answered at once, so the program goes on, or ends, as it would
// after a click, instead of waiting for one that never comes.
namespace unattended {

inline constexpr char kVariable[] = "VANTORA_UNATTENDED";

// True when the variable is set to anything but "" or "0".
bool IsOn();

// Writes "caption: text" and a line end to the standard error output in
// UTF-8, as one line: line ends and other control characters in either are
// shown escaped, "\n", "\x1B", as in the log.
void ReportBox(const wxString& text, const wxString& caption);

// In unattended mode, makes the toolkit's failed-assertion box a line on the
// standard error output after which the program goes on, as after the box's
// "Continue"; otherwise leaves the toolkit's handler alone.
void ReportAssertionsWhenUnattended();

}  // namespace unattended
