#pragma once

#include <cstddef>

#include <wx/string.h>

// The record text form separates entries with "%%" and has no escape, so an
// XML document among the values that holds "%%" anywhere would be split.
// Such a document travels with its "%" written as the character reference
// "&#37;", which every XML reader reads back as "%"; records without "%%"
// keep their exact text.

// Whether `value` has the shape of an XML document text: it starts with "<"
// and ends with ">", blanks aside. Looks at its ends only; whether it also
// holds "%%" is the caller's one search.
bool LooksLikeXmlDocument(const wxString& value);

// Appends `xml` to `out` with every "%" of its character data, CDATA
// sections and tags (attribute values) written as "&#37;". Comments,
// processing instructions and declarations cannot hold references: there a
// "%" directly followed by another gets a blank between them. What is
// appended never holds "%%". Only "%" characters are rewritten and a blank
// only goes between two of them, so it ends in the character `xml` ends
// in unless that is a "%".
void AppendPercentsAsReferences(const wxString& xml, wxString& out);

// The length of what AppendPercentsAsReferences appends for `xml`, so that
// a caller can reserve its whole text once.
size_t PercentReferencesLength(const wxString& xml);
