#include "common/XmlText.h"

#include <cstdio>

#include <wx/log.h>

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

// Decodes UTF-8, one U+FFFD for every byte that does not start a valid
// sequence (overlong forms and surrogates included).
wxString DecodeUtf8(const unsigned char* bytes, size_t length) {
  // Written straight into the text's own buffer: a large document is not
  // copied once more on the way.
  wxString text;
  {
    wxStringBufferLength buffer(text, length);
    wchar_t* out = buffer;
    size_t written = 0;
    size_t i = 0;
    while (i < length) {
      unsigned char b = bytes[i];
      if (b < 0x80) {
        out[written++] = static_cast<wchar_t>(b);
        ++i;
        continue;
      }
      wxUint32 c = 0;
      size_t extra = 0;
      wxUint32 minimum = 0;
      if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
        minimum = 0x80;
      } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
        minimum = 0x800;
      } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        extra = 3;
        minimum = 0x10000;
      } else {
        out[written++] = static_cast<wchar_t>(kReplacementCharacter);
        ++i;
        continue;
      }
      bool ok = i + extra < length;
      for (size_t k = 1; ok && k <= extra; ++k) {
        unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80)
          ok = false;
        else
          c = (c << 6) | (next & 0x3F);
      }
      if (!ok || c < minimum || !IsEncodable(c)) {
        out[written++] = static_cast<wchar_t>(kReplacementCharacter);
        ++i;
        continue;
      }
      out[written++] = static_cast<wchar_t>(c);
      i += extra + 1;
    }
    buffer.SetLength(written);
  }
  return text;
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
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(text), length);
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
