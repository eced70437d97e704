#include "common/XmlText.h"

#include <cstdio>

#include <wx/log.h>

#include "common/Utf8Text.h"

namespace {

constexpr wxUint32 kReplacementCharacter = 0xFFFD;
// libxml2 pieces are formatted into a buffer of this size; longer ones are cut.
constexpr size_t kErrorPieceSize = 5000;
// A line that never ends (a broken message) is logged in parts of this size
// rather than kept growing.
constexpr size_t kErrorLineLimit = 64 * 1024;

bool IsXmlCharacter(wxUint32 c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

bool IsEncodable(wxUint32 c) { return !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF; }

void AppendUtf8(std::string& out, wxUint32 c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// wxString holds UTF-32 here, so surrogates can only be lone ones.
static_assert(sizeof(wchar_t) == 4, "texts are walked as code points");

template <typename Keep>
std::string EncodeUtf8(const wxString& text, Keep keep) {
  std::string out;
  out.reserve(text.length() + text.length() / 8);
  const wchar_t* chars = text.wc_str();
  for (size_t i = 0, n = text.length(); i < n; ++i) {
    wxUint32 c = static_cast<wxUint32>(chars[i]);
    AppendUtf8(out, keep(c) ? c : kReplacementCharacter);
  }
  return out;
}

}  // namespace

std::string ToXmlString(const wxString& text) { return EncodeUtf8(text, IsXmlCharacter); }

// Our own coder rather than the toolkit's, which writes lone surrogates as
// bytes that are not UTF-8 and refuses whole texts for one bad byte.
std::string ToCString(const wxString& text) { return EncodeUtf8(text, IsEncodable); }

wxString FromCString(const char* text) {
  if (text == nullptr) return wxString();
  return FromCString(text, std::char_traits<char>::length(text));
}

wxString FromCString(const char* text, size_t length) {
  if (text == nullptr || length == 0) return wxString();
  return DecodeUtf8Leniently(text, length);
}

namespace xml_text_detail {

void CollectErrorPiece(wxString& line, const char* format, va_list args) {
  char piece[kErrorPieceSize];
  int written = std::vsnprintf(piece, sizeof piece, format, args);
  if (written < 0) return;
  line += FromCString(piece);
  if (!line.empty() && line.Last() == '\n') {
    line.RemoveLast();
    wxLogVerbose("%s", line);
    line.clear();
  } else if (line.length() > kErrorLineLimit) {
    FlushErrorLine(line);
  }
}

void FlushErrorLine(wxString& line) {
  if (line.empty()) return;
  wxLogVerbose("%s", line);
  line.clear();
}

}  // namespace xml_text_detail

namespace {
// Per thread: the system-description worker parses while the main thread may.
thread_local wxString t_genericErrorLine;
}  // namespace

void XmlGenericErrorHandler(void*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  xml_text_detail::CollectErrorPiece(t_genericErrorLine, format, args);
  va_end(args);
}

void FlushXmlGenericErrorLine() { xml_text_detail::FlushErrorLine(t_genericErrorLine); }
