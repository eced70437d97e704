#include "common/Utils.h"

#include <vector>

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include "platform/EnvironmentText.h"

namespace {

// Each pass expands one name; a text with more references than this is no
// file name of ours.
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

namespace {

// A text during expansion: pieces of the caller's own text, which may still
// hold references, and values put in, which are never looked at again.
struct Piece {
  wxString text;
  bool inserted;
};

// The pieces of `text` after expansion, as ExpandPath describes it.
std::vector<Piece> ExpandPieces(const wxString& text, const EnvLookup& lookup) {
  std::vector<Piece> pieces{{text, false}};
  for (int pass = 0; pass < kMaxExpansionPasses; ++pass) {
    // The first reference of the caller's text; a value put in never
    // closes one.
    wxString name;
    bool found = false;
    for (const Piece& piece : pieces) {
      if (piece.inserted) continue;
      const size_t first = piece.text.find('%');
      if (first == wxString::npos) continue;
      const size_t closing = piece.text.find('%', first + 1);
      if (closing == wxString::npos) return pieces;
      name = piece.text.substr(first + 1, closing - first - 1);
      found = true;
      break;
    }
    if (!found || name.empty()) return pieces;
    wxString value;
    if (!lookup(name, &value)) return pieces;
    const wxString reference = L"%" + name + L"%";
    std::vector<Piece> next;
    size_t nextLength = 0;
    for (const Piece& piece : pieces) {
      if (piece.inserted) {
        next.push_back(piece);
        nextLength += piece.text.length();
        continue;
      }
      size_t at = 0;
      for (size_t hit = piece.text.find(reference); hit != wxString::npos;
           hit = piece.text.find(reference, at)) {
        if (hit > at) next.push_back({piece.text.substr(at, hit - at), false});
        next.push_back({value, true});
        nextLength += hit - at + value.length();
        at = hit + reference.length();
      }
      if (at < piece.text.length()) next.push_back({piece.text.substr(at), false});
      nextLength += piece.text.length() - at;
    }
    if (nextLength > kMaxExpandedLength) return pieces;
    pieces.swap(next);
  }
  return pieces;
}

wxString JoinPieces(const std::vector<Piece>& pieces, bool slashes) {
  wxString joined;
  for (const Piece& piece : pieces) {
    if (!slashes || piece.inserted) {
      joined << piece.text;
      continue;
    }
    wxString own = piece.text;
    own.Replace(L"\\", L"/");
    joined << own;
  }
  return joined;
}

}  // namespace

wxString ExpandPath(const wxString& text, const EnvLookup& lookup) {
  return JoinPieces(ExpandPieces(text, lookup), false);
}

wxString ExpandFileName(const wxString& fileName) {
  // A name that is already a path was expanded when it was made: its
  // folder's value, or a project name in it, is a name, not a reference.
  if (fileName.StartsWith("/")) return fileName;
  return JoinPieces(ExpandPieces(fileName, LookupProcessEnvironment), true);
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

wxString ShownInLog(const wxString& text, size_t maxCharacters) {
  wxString shown;
  size_t count = 0;
  for (wxUniChar c : text) {
    if (count++ == maxCharacters) break;
    const wxUint32 code = c.GetValue();
    if (code == '\n') {
      shown << "\\n";
    } else if (code == '\r') {
      shown << "\\r";
    } else if (code == '\t') {
      shown << "\\t";
    } else if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
      shown << wxString::Format("\\x%02X", static_cast<unsigned>(code));
    } else if (code == 0x2028 || code == 0x2029) {
      shown << wxString::Format("\\u%04X", static_cast<unsigned>(code));
    } else {
      shown << c;
    }
  }
  return shown;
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
      // A leading zero is read as octal by some tools: 010 would be 8.
      if (digits == 1 && value == 0) return false;
      if (++digits > 3) return false;
      value = value * 10 + static_cast<int>(c.GetValue() - '0');
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return digits > 0 && parts == 3;
}

bool IsNumericHostSpelling(const wxString& text) {
  if (text.empty()) return false;
  const wxArrayString parts = wxSplit(text, '.', '\0');
  for (const wxString& part : parts) {
    wxString digits = part;
    const bool hex = part.StartsWith("0x", &digits) || part.StartsWith("0X", &digits);
    for (wxUniChar c : digits) {
      const bool decimal = c >= '0' && c <= '9';
      const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!decimal && !(hex && hexLetter)) return false;
    }
  }
  return true;
}
