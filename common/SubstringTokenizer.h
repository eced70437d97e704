#pragma once

#include <wx/string.h>

// Splits a text on a whole delimiter text (not on any of its characters, as
// wxStringTokenizer does). Each search starts at the current position, so
// walking a text is linear in its length.
class SubstringTokenizer {
 public:
  SubstringTokenizer(const wxString& text, const wxString& delimiter);

  bool HasMoreTokens() const;
  // The text up to the next delimiter (or the end); empty at the end.
  wxString GetNextToken();

 private:
  wxString text_;
  wxString delimiter_;
  size_t position_ = 0;
};
