#include "common/SubstringTokenizer.h"

SubstringTokenizer::SubstringTokenizer(const wxString& text, const wxString& delimiter)
    : text_(text), delimiter_(delimiter) {}

bool SubstringTokenizer::HasMoreTokens() const { return position_ < text_.length(); }

wxString SubstringTokenizer::GetNextToken() {
  if (!HasMoreTokens()) return wxString();
  size_t found = delimiter_.empty() ? wxString::npos : text_.find(delimiter_, position_);
  wxString token;
  if (found == wxString::npos) {
    token = text_.substr(position_);
    position_ = text_.length();
  } else {
    token = text_.substr(position_, found - position_);
    position_ = found + delimiter_.length();
  }
  return token;
}
