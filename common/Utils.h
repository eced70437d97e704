#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

// Looks up one environment variable: true with its value when it exists
// (an empty value exists), false when it does not.
using EnvLookup = std::function<bool(const wxString& name, wxString* value)>;

// Replaces references to environment variables, each a name between two "%".
// Every pass expands the first reference left in the caller's text, all its
// occurrences at once. Expansion happens once: a value put in is never
// looked at again, so a "%" in a value (BENCHMARK_DIR's, say) stays as it
// is. Expansion stops at the first reference whose name is not defined,
// which stays in the text with everything after it. Names are
// case-sensitive here: "%benchmark_dir%" is not "%BENCHMARK_DIR%".
//
// Always ends: a reference without a closing "%", more than 64 references
// and a text that would grow past 64 Ki characters stop the expansion where
// it stands.
wxString ExpandPath(const wxString& text);
wxString ExpandPath(const wxString& text, const EnvLookup& lookup);

// ExpandPath of a stored file name, with every "\" of the stored name made a
// "/": names written for the original platform use "\" between folders. A
// name that starts with "/" is a path already expanded and comes back as it
// is: expanding it again would read what the values put in as references.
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

// A peer's or the environment's text as part of one log line: its first
// `maxCharacters` characters, with control characters (and the Unicode line
// and paragraph separators) shown escaped, "\n", "\x1B", so that it can
// neither begin lines of its own nor steer the window that shows the log.
wxString ShownInLog(const wxString& text, size_t maxCharacters = 64);
// For ShownInLog: the whole text. A peer's log lines and error texts are
// shown whole; the wire already bounds how long they can be.
constexpr size_t SHOWN_WHOLE = static_cast<size_t>(-1);

// Whether `text` is an IPv4 address in dotted form and nothing else: four
// decimal parts of one to three digits without a leading zero, each at most
// 255, joined by ".".
// Such a text holds no blank, quote, sign or other character that could
// change a command line it is put into.
bool IsDottedIpv4Address(const wxString& text);

// Whether `text` is spelled as a number rather than as a host name: every
// part between its dots empty, decimal digits, or 0x followed by hexadecimal
// digits. The C library's address parsers read such texts in forms other
// than the plain dotted one (0x7f.1, 0177.0.0.1, 127.1 and 2130706433 are all
// 127.0.0.1), and no host name is made of them alone, so a host of this
// spelling is an address, and only IsDottedIpv4Address ones of them are
// taken. A name with one part of anything else (a label of letters that
// happen to be hexadecimal digits, "cafe", included) is a name.
bool IsNumericHostSpelling(const wxString& text);
