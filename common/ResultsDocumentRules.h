#pragma once

#include <wx/string.h>

class Xml2Document;

// What makes a parsed document a results file that may be read, beyond its
// signature: the signature covers the first "data" element only, and a
// document that names no schema (or a lenient one of its own) passes the
// load's check. Shared by the program and the signing tool, so that both
// refuse the same files.

// The schema every results file is held to, whatever the file names.
constexpr char RESULTS_SCHEMA[] = "Results.xsd";
// The signed element of a results file.
constexpr char RESULTS_SIGNED_PATH[] = "/results/data";

// True when the root holds exactly one "data" element and the document
// satisfies RESULTS_SCHEMA. Otherwise false with `reason` saying why, in words
// for a person: too many or no data elements, the schema not found on the
// schema search path, or the document not satisfying it.
bool CheckResultsDocumentRules(Xml2Document& document, wxString& reason);

// The key a results file of `version` was signed with: files of two early
// versions used an older one.
wxString ResultsKeyForVersion(const wxString& version);
