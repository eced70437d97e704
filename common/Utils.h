#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

// Looks up one environment variable: true with its value when it exists
// (an empty value exists), false when it does not.
using EnvLookup = std::function<bool(const wxString& name, wxString* value)>;

// Replaces references to environment variables, each a name between two "%".
// Every pass expands the first reference of the whole text, all its
// occurrences at once, so a value that itself holds "%" takes part in the
// next pass. Expansion stops at the first reference whose name is not
// defined, which stays in the text with everything after it. Names are
// case-sensitive here: "%benchmark_dir%" is not "%BENCHMARK_DIR%".
//
// Always ends: a reference without a closing "%", a value that brings its own
// reference back, and a text that would grow past 64 Ki characters stop the
// expansion where it stands.
wxString ExpandPath(const wxString& text);
wxString ExpandPath(const wxString& text, const EnvLookup& lookup);

// ExpandPath of a stored file name, with every "\" made a "/": names written
// for the original platform use "\" between folders.
wxString ExpandFileName(const wxString& fileName);
// Whether a regular file exists at ExpandFileName(fileName).
bool ExpandedFileExists(const wxString& fileName);

// Cuts `text` at every character of `delimiters`. When the delimiters are all
// white space, empty pieces are dropped; otherwise empty pieces between two
// delimiters and before a leading one stay and only an empty last piece is
// dropped: "a,,b" gives "a", "", "b"; "a,b," gives "a", "b"; "," gives "";
// "" gives nothing.
wxArrayString SplitString(const wxString& text, const wxString& delimiters = " \t\r\n");

// Every element followed by "\n"; the empty array gives "".
wxString JoinLines(const wxArrayString& lines);

// Whether `text` is an IPv4 address in dotted form and nothing else: four
// decimal parts of one to three digits, each at most 255, joined by ".".
// Such a text holds no blank, quote, sign or other character that could
// change a command line it is put into.
bool IsDottedIpv4Address(const wxString& text);
