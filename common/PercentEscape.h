#pragma once

#include <cstddef>

#include <wx/string.h>

// The record text form separates entries with "%%" and has no escape of its
// own. A value that must arrive byte for byte although it holds "%%" (a
// signed XML document, whose signature covers its text, comments, processing
// instructions and CDATA sections included) travels escaped: it is written
// after the mark "%!", with every "%" of its own written "%!". What is
// written then holds no "%%" and does not end in "%", and the receiving end
// reads it back exactly. A value that itself starts with "%!" always travels
// escaped, so that the mark never stands for anything else.

// Whether `value` has the shape of an XML document text: it starts with "<"
// and ends with ">", blanks aside. Looks at its ends only.
bool LooksLikeXmlDocument(const wxString& value);

// Whether `value` starts with the mark of an escaped value.
bool StartsWithEscapeMark(const wxString& value);

// The length of what AppendPercentEscaped appends for `value`, so that a
// caller can reserve its whole text once.
size_t PercentEscapedLength(const wxString& value);

// Appends the mark and `value` with every "%" written "%!".
void AppendPercentEscaped(const wxString& value, wxString& out);

// A received value that starts with the mark becomes the value that was
// escaped: the mark goes and every "%!" becomes "%". Any other value stays
// as it is.
void UnescapeReceivedValue(wxString& value);
