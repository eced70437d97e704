/*
 * Parses the single query form "SELECT * FROM Class [WHERE Property = 'text']" with a small
 * scanner that moves one position through the text, and quotes text for that form. Each scanner
 * method skips leading blanks first. Parse writes `parsed` only after the whole text has matched.
 */
#include "platform/ManagementQueryText.h"

#include <wx/wxcrt.h>

#include "platform/IManagementQuery.h"

namespace platform {

namespace {

class Scanner {
 public:
  explicit Scanner(const wxString& text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.length() && wxIsspace(text_[pos_])) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.length();
  }
  // A name: letters, digits and "_".
  bool Name(wxString& name) {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < text_.length() && (wxIsalnum(text_[pos_]) || text_[pos_] == '_')) ++pos_;
    name = text_.Mid(start, pos_ - start);
    return !name.empty();
  }
  // Compares whole words without regard to case, so "SELECTX" reads as one name and fails. On
  // failure the position goes back, so the caller can try another reading, as Parse does with the
  // optional WHERE.
  bool Keyword(const char* keyword) {
    const size_t saved = pos_;
    wxString name;
    if (Name(name) && name.IsSameAs(keyword, false)) return true;
    pos_ = saved;
    return false;
  }
  bool Symbol(wxUniChar symbol) {
    SkipBlanks();
    if (pos_ >= text_.length() || text_[pos_] != symbol) return false;
    ++pos_;
    return true;
  }
  bool QuotedText(wxString& value) {
    SkipBlanks();
    if (pos_ >= text_.length() || text_[pos_] != '\'') return false;
    ++pos_;
    value.clear();
    while (pos_ < text_.length()) {
      wxUniChar c = text_[pos_++];
      if (c == '\'') return true;
      if (c == '\\') {
        if (pos_ >= text_.length()) return false;
        c = text_[pos_++];
      }
      value += c;
    }
    return false;
  }

 private:
  // Held by reference: the scanned text must outlive the scanner, as Parse's argument does.
  const wxString& text_;
  size_t pos_ = 0;
};

}  // namespace

bool ManagementQueryText::Parse(const wxString& query, ManagementQueryText& parsed) {
  Scanner scanner(query);
  ManagementQueryText result;
  if (!scanner.Keyword("SELECT") || !scanner.Symbol('*') || !scanner.Keyword("FROM") ||
      !scanner.Name(result.className))
    return false;
  // A failed Keyword restores the position, so a query without WHERE goes straight to the end
  // check.
  if (scanner.Keyword("WHERE")) {
    if (!scanner.Name(result.conditionProperty) || !scanner.Symbol('=') ||
        !scanner.QuotedText(result.conditionText))
      return false;
  }
  // Any trailing word makes the query invalid.
  if (!scanner.AtEnd()) return false;
  // Assigned only on full success, so a failed parse leaves `parsed` as it was.
  parsed = result;
  return true;
}

wxString QuoteQueryText(const wxString& text) {
  wxString quoted = "'";
  for (wxUniChar c : text) {
    // This is the inverse of QuotedText: it's becomes 'it\'s'.
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace platform
