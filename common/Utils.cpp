#include "common/Utils.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include "platform/EnvironmentText.h"

namespace {

// A reference that keeps coming back (X=%X%a) would otherwise grow the text
// for ever, one that doubles itself (X=%X%%X%) exponentially.
constexpr int kMaxExpansionPasses = 64;
constexpr size_t kMaxExpandedLength = 65536;

// Environment values are UTF-8 whatever the locale.
bool LookupProcessEnvironment(const wxString& name, wxString* value) {
  return platform::GetEnvironmentText(name, *value);
}

bool IsAllWhiteSpace(const wxString& characters) {
  for (wxUniChar c : characters) {
    if (!wxIsspace(c)) return false;
  }
  return true;
}

}  // namespace

wxString ExpandPath(const wxString& text) { return ExpandPath(text, LookupProcessEnvironment); }

wxString ExpandPath(const wxString& text, const EnvLookup& lookup) {
  wxString result = text;
  for (int pass = 0; pass < kMaxExpansionPasses; ++pass) {
    const int first = result.Find('%');
    if (first == wxNOT_FOUND) break;
    const wxString rest = result.Mid(first + 1);
    if (rest.empty()) break;
    const wxString name = rest.BeforeFirst('%');
    if (name.empty()) break;
    wxString value;
    if (!lookup(name, &value)) break;
    wxString next = result;
    if (next.Replace(L"%" + name + L"%", value) == 0) break;
    if (next == result || next.length() > kMaxExpandedLength) break;
    result = next;
  }
  return result;
}

wxString ExpandFileName(const wxString& fileName) {
  wxString expanded = ExpandPath(fileName);
  expanded.Replace(L"\\", L"/");
  return expanded;
}

bool ExpandedFileExists(const wxString& fileName) { return wxFileExists(ExpandFileName(fileName)); }

wxArrayString SplitString(const wxString& text, const wxString& delimiters) {
  wxArrayString pieces;
  if (text.empty()) return pieces;
  const bool dropEmpty = IsAllWhiteSpace(delimiters);
  wxString piece;
  for (wxUniChar c : text) {
    if (delimiters.Find(c) != wxNOT_FOUND) {
      if (!dropEmpty || !piece.empty()) pieces.Add(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.Add(piece);
  return pieces;
}

wxString JoinLines(const wxArrayString& lines) {
  wxString joined;
  for (const wxString& line : lines) joined << line << '\n';
  return joined;
}

bool IsDottedIpv4Address(const wxString& text) {
  int parts = 0;
  int digits = 0;
  int value = 0;
  for (wxUniChar c : text) {
    if (c == '.') {
      if (digits == 0 || ++parts == 4) return false;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + static_cast<int>(c.GetValue() - '0');
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return digits > 0 && parts == 3;
}
