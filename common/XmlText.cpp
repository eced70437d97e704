#include "common/XmlText.h"

#include <climits>
#include <cstdio>
#include <memory>

#include <libxml/encoding.h>
#include <libxml/tree.h>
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

namespace {

bool IsUtf8EncodingName(const wxString& name) {
  return name.empty() || name.CmpNoCase("UTF-8") == 0 || name.CmpNoCase("UTF8") == 0;
}

// Whether every byte starts or continues a valid UTF-8 sequence.
bool IsWholeUtf8(const char* bytes, size_t length) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t at = 0; at < length;) {
    uint32_t c = 0;
    const size_t taken = DecodeUtf8Sequence(data + at, length - at, c);
    if (taken == 0 || (c == 0xFFFD && taken == 1 && data[at] >= 0x80)) return false;
    at += taken;
  }
  return true;
}

struct BufferDeleter {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct HandlerCloser {
  void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};

// The bytes in UTF-8, through libxml2's own decoder for the encoding it
// wrote them in, so that the two directions cannot disagree on a name.
bool ConvertToUtf8(const char* bytes, size_t length, const wxString& encoding, std::string& utf8) {
  const std::string name = ToCString(encoding);
  std::unique_ptr<xmlCharEncodingHandler, HandlerCloser> handler(xmlFindCharEncodingHandler(name.c_str()));
  if (handler == nullptr || length > static_cast<size_t>(INT_MAX / 4)) return false;
  // Some encodings libxml2 only writes ("HTML"): their text cannot be had back.
  bool readable = handler->input != nullptr;
#ifdef LIBXML_ICONV_ENABLED
  readable = readable || handler->iconv_in != nullptr;
#endif
#ifdef LIBXML_ICU_ENABLED
  readable = readable || handler->uconv_in != nullptr;
#endif
  if (!readable) return false;
  std::unique_ptr<xmlBuffer, BufferDeleter> in(xmlBufferCreateSize(length + 1));
  std::unique_ptr<xmlBuffer, BufferDeleter> out(xmlBufferCreateSize(length * 2 + 64));
  if (in == nullptr || out == nullptr) return false;
  if (xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes), static_cast<int>(length)) != 0) return false;
  // One call converts what fits; a byte that does not convert stops it, and
  // the next call, making no progress, ends the loop as a failure.
  while (xmlBufferLength(in.get()) > 0) {
    const int before = xmlBufferLength(in.get());
    if (xmlCharEncInFunc(handler.get(), out.get(), in.get()) < 0 || xmlBufferLength(in.get()) == before)
      return false;
  }
  utf8.assign(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
              static_cast<size_t>(xmlBufferLength(out.get())));
  return true;
}

}  // namespace

bool DecodeSerialisation(const char* bytes, size_t length, const wxString& encoding, wxString& text) {
  if (bytes == nullptr || length == 0) return false;
  if (IsUtf8EncodingName(encoding)) {
    if (!IsWholeUtf8(bytes, length)) return false;
    text = FromCString(bytes, length);
    return true;
  }
  std::string utf8;
  if (!ConvertToUtf8(bytes, length, encoding, utf8) || utf8.empty() || !IsWholeUtf8(utf8.data(), utf8.size()))
    return false;
  text = FromCString(utf8.data(), utf8.size());
  return true;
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
