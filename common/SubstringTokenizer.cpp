/*
 * Walks the referenced text from position_, cutting it at each whole occurrence of the delimiter.
 */
#include "common/SubstringTokenizer.h"

SubstringTokenizer::SubstringTokenizer(const wxString& text, const wxString& delimiter)
    : text_(text), delimiter_(delimiter) {}

// A trailing delimiter gives no empty last token: with "a,b," and ",", position_ ends at 4, the
// length.
bool SubstringTokenizer::HasMoreTokens() const { return position_ < text_.length(); }

wxString SubstringTokenizer::GetNextToken() {
  wxString token;
  GetNextToken(token);
  return token;
}

void SubstringTokenizer::GetNextToken(wxString& token) {
  if (!HasMoreTokens()) {
    token.clear();
    return;
  }
  // An empty delimiter never matches, so the rest of the text is one token.
  size_t found = delimiter_.empty() ? wxString::npos : text_.find(delimiter_, position_);
  if (found == wxString::npos) {
    token.assign(text_, position_, text_.length() - position_);
    position_ = text_.length();
  } else {
    token.assign(text_, position_, found - position_);
    position_ = found + delimiter_.length();
  }
}
