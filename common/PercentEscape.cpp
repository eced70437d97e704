/*
 * Escapes a value so it can travel between "%%" separators: the mark "%!" leads the text and each
 * "%" becomes "%!", so no two percent signs stand side by side and the value never ends in "%";
 * the receiver drops the leading mark and the "!" after each "%".
 */
#include "common/PercentEscape.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr std::wstring_view kMark = L"%!";

bool IsBlank(wchar_t character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

}  // namespace

bool LooksLikeXmlDocument(const wxString& value) {
  const std::wstring& text = value.ToStdWstring();
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size() || text[first] != '<') return false;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  // text[first] is not blank, so last stops above first and last - 1 is a valid index.
  return text[last - 1] == '>';
}

bool StartsWithEscapeMark(const wxString& value) { return std::wstring_view(value.ToStdWstring()).starts_with(kMark); }

size_t PercentEscapedLength(const wxString& value) {
  const std::wstring& text = value.ToStdWstring();
  // Worked: "a%b" is 2 + 3 + 1 = 6 characters, written "%!a%!b".
  return kMark.size() + text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), L'%'));
}

void AppendPercentEscaped(const wxString& value, wxString& out) {
  const std::wstring& whole = value.ToStdWstring();
  std::wstring_view text(whole);
  out.append(kMark.data(), kMark.size());
  for (size_t found = text.find(L'%'); found != std::wstring_view::npos; found = text.find(L'%')) {
    out.append(text.data(), found);
    out.append(kMark.data(), kMark.size());
    text.remove_prefix(found + 1);
  }
  out.append(text.data(), text.size());
}

void UnescapeReceivedValue(wxString& value) {
  if (!StartsWithEscapeMark(value)) return;
  const std::wstring& text = value.ToStdWstring();
  std::wstring plain;
  plain.reserve(text.size());
  // Every "%" of an escaped value is followed by its "!"; a peer's value
  // that breaks the rule loses nothing but that "!".
  for (size_t at = kMark.size(); at < text.size(); ++at) {
    plain.push_back(text[at]);
    if (text[at] == L'%' && at + 1 < text.size() && text[at + 1] == L'!') ++at;
  }
  value = wxString(plain);
}
