#pragma once

#include <memory>

#include <wx/string.h>

class SysDesParse;
class Xml2Document;

// The report releases the system knows are one table, in the order of
// their version numbers, each row a title and the parser that reads it. A
// release whose reports read like an earlier one's is one more row naming
// that parser.

// The version of a report title by exact, case-sensitive comparison; 0
// (the first release's) for an empty or unknown title.
int SysDesReportVersion(const wxString& title);
// A parser of the release of that version over `document`, which must
// outlive it; an unknown version gets the first release's.
std::unique_ptr<SysDesParse> SysDesMakeParser(int version, Xml2Document& document);
