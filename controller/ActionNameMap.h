#pragma once

#include <cstdint>
#include <map>

#include <wx/string.h>

// The step names of the run plan and the request ids they stand for. One
// table for the whole program, empty until FillActionNameMap runs (every
// Aggregation does that when it is made). Main thread only.
using ActionNameMap = std::map<wxString, uint32_t>;

// Inserts the table's entries; running it again changes nothing.
void FillActionNameMap();

// The request id of a step name (case-sensitive); 0 for a name the table
// does not hold.
uint32_t GetActionId(const wxString& stepName);
