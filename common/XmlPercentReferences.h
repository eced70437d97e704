#pragma once

#include <wx/string.h>

// The record text form separates entries with "%%" and has no escape, so an
// XML document among the values that holds "%%" anywhere would be split.
// Such a document travels with its "%" written as the character reference
// "&#37;", which every XML reader reads back as "%"; records without "%%"
// keep their exact text.

// Whether `value` is an XML document text (it starts with "<" and ends with
// ">", blanks aside) that holds "%%".
bool IsXmlSplitByTextForm(const wxString& value);

// `xml` with every "%" of its character data, CDATA sections and tags
// (attribute values) written as "&#37;". Comments, processing instructions
// and declarations cannot hold references: there a "%" directly followed
// by another gets a blank between them. The result never holds "%%".
wxString WritePercentsAsReferences(const wxString& xml);
