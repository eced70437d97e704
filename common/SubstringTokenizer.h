#pragma once

#include <wx/string.h>

// Splits a text on a whole delimiter text (not on any of its characters, as
// wxStringTokenizer does). Each search starts at the current position, so
// walking a text is linear in its length. The tokenizer reads the caller's
// text in place, which must outlive it and stay unchanged meanwhile.
class SubstringTokenizer {
 public:
  SubstringTokenizer(const wxString& text, const wxString& delimiter);

  bool HasMoreTokens() const;
  // The text up to the next delimiter (or the end); empty at the end.
  wxString GetNextToken();
  // The same into `token`, copied once: a large token is not built twice.
  void GetNextToken(wxString& token);

 private:
  const wxString& text_;
  const wxString delimiter_;
  size_t position_ = 0;
};
