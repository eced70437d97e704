#pragma once

#include <cstdarg>
#include <string>

#include <libxml/xmlstring.h>
#include <wx/string.h>

// How texts cross into and out of libxml2. libxml2 works in UTF-8, and so do
// we, whatever the locale: a document signed under one locale must check
// under any other.

// Names, contents, attribute values and path expressions: UTF-8, with every
// character that XML 1.0 cannot hold (control characters other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, lone surrogates) replaced
// by U+FFFD, so that whatever is stored can be written and read back.
std::string ToXmlString(const wxString& text);

// File names, encoding names and whole document texts: UTF-8 as they are. A
// code point that UTF-8 cannot carry becomes U+FFFD.
std::string ToCString(const wxString& text);

// Everything that comes back from libxml2. Bytes that are not UTF-8 become
// U+FFFD rather than emptying the whole text. A null pointer gives "".
wxString FromCString(const char* text);
wxString FromCString(const char* text, size_t length);
inline wxString FromCString(const xmlChar* text) { return FromCString(reinterpret_cast<const char*>(text)); }

// A serialisation libxml2 wrote in `encoding` (a name libxml2 knows; "" or
// "UTF-8" for UTF-8) as text, whole or not at all: false, and `text`
// untouched, when there are no bytes, the encoding is unknown, or a byte of
// them does not convert. What signing digests must be the whole document,
// never what a lenient decoder happened to make of part of it.
bool DecodeSerialisation(const char* bytes, size_t length, const wxString& encoding, wxString& text);

inline const xmlChar* XmlChars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

// libxml2's generic error function (installed by Xml2Document). libxml2
// hands a message over in printf-style pieces; the pieces are collected per
// thread and every completed line is logged verbosely, without its line feed.
void XmlGenericErrorHandler(void* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Logs what the calling thread's generic handler holds of a line that
// libxml2 never ended (some of its messages lack the line feed), so that it
// is logged with the operation that raised it rather than glued to the next
// message.
void FlushXmlGenericErrorLine();

namespace xml_text_detail {
// The collector behind XmlGenericErrorHandler and SchemaErrorHandler; each
// passes its own per-thread line buffer.
void CollectErrorPiece(wxString& line, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// Logs an unfinished line and empties it.
void FlushErrorLine(wxString& line);
}  // namespace xml_text_detail
