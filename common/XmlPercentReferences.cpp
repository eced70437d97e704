#include "common/XmlPercentReferences.h"

namespace {

const wxString kReference = "&#37;";

bool IsBlank(wxUniChar character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// Copies text[from, to) to `out`, writing "%" as `percent`.
void CopyWith(const wxString& text, size_t from, size_t to, const wxString& percent, wxString& out) {
  for (size_t at = from; at < to; ++at) {
    if (text[at] == '%')
      out += percent;
    else
      out += text[at];
  }
}

// Copies text[from, to) to `out`, parting every "%%" with a blank.
void CopyParted(const wxString& text, size_t from, size_t to, wxString& out) {
  for (size_t at = from; at < to; ++at) {
    out += text[at];
    if (text[at] == '%' && at + 1 < to && text[at + 1] == '%') out += ' ';
  }
}

// The end (one past) of the tag that starts at `at`: its closing ">" outside
// quoted attribute values, or the end of the text.
size_t TagEnd(const wxString& text, size_t at) {
  wxUniChar quote = 0;
  for (++at; at < text.length(); ++at) {
    const wxUniChar character = text[at];
    if (quote != 0) {
      if (character == quote) quote = 0;
    } else if (character == '"' || character == '\'') {
      quote = character;
    } else if (character == '>') {
      return at + 1;
    }
  }
  return text.length();
}

// The end (one past) of `terminator` found from `at`, or the end of the text.
size_t EndOf(const wxString& text, size_t at, const wxString& terminator) {
  const size_t found = text.find(terminator, at);
  return found == wxString::npos ? text.length() : found + terminator.length();
}

// The end of a declaration such as a document type, whose internal subset
// in brackets may hold ">".
size_t DeclarationEnd(const wxString& text, size_t at) {
  int depth = 0;
  for (; at < text.length(); ++at) {
    if (text[at] == '[') ++depth;
    if (text[at] == ']' && depth > 0) --depth;
    if (text[at] == '>' && depth == 0) return at + 1;
  }
  return text.length();
}

}  // namespace

bool IsXmlSplitByTextForm(const wxString& value) {
  size_t first = 0;
  while (first < value.length() && IsBlank(value[first])) ++first;
  if (first == value.length() || value[first] != '<') return false;
  size_t last = value.length();
  while (last > first && IsBlank(value[last - 1])) --last;
  return value[last - 1] == '>' && value.find("%%") != wxString::npos;
}

wxString WritePercentsAsReferences(const wxString& xml) {
  static const wxString kCdataStart = "<![CDATA[";
  static const wxString kCdataEnd = "]]>";
  wxString out;
  out.reserve(xml.length() + xml.length() / 16);
  size_t at = 0;
  while (at < xml.length()) {
    const size_t markup = xml.find('<', at);
    const size_t textEnd = markup == wxString::npos ? xml.length() : markup;
    CopyWith(xml, at, textEnd, kReference, out);
    if (textEnd == xml.length()) break;
    at = textEnd;
    if (xml.compare(at, 4, "<!--") == 0) {
      const size_t end = EndOf(xml, at + 4, "-->");
      CopyParted(xml, at, end, out);
      at = end;
    } else if (xml.compare(at, kCdataStart.length(), kCdataStart) == 0) {
      // The section is closed around each reference and opened again.
      const size_t end = EndOf(xml, at + kCdataStart.length(), kCdataEnd);
      CopyWith(xml, at, end, kCdataEnd + kReference + kCdataStart, out);
      at = end;
    } else if (xml.compare(at, 2, "<?") == 0) {
      const size_t end = EndOf(xml, at + 2, "?>");
      CopyParted(xml, at, end, out);
      at = end;
    } else if (xml.compare(at, 2, "<!") == 0) {
      const size_t end = DeclarationEnd(xml, at + 2);
      CopyParted(xml, at, end, out);
      at = end;
    } else {
      const size_t end = TagEnd(xml, at);
      CopyWith(xml, at, end, kReference, out);
      at = end;
    }
  }
  return out;
}
