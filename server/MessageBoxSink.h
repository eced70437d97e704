#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

// Where the server's message boxes go: the toolkit's modal box, or a stand-in
// that a test installs (a modal box would wait for a click forever).
using MessageBoxFunction =
    std::function<int(const wxString& text, const wxString& caption, long style, wxWindow* parent)>;

// The sink in use; empty means the toolkit's box.
MessageBoxFunction& MessageBoxSink();

// In unattended mode (VANTORA_UNATTENDED), or after AnswerBoxesAtOnce, the
// box's caption and text go to the standard error output instead, and it
// answers wxOK at once.
int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent = nullptr);

// A server that is ending shows no more boxes: nobody may be left waiting
// for an answer.
void AnswerBoxesAtOnce();
