#pragma once

#include <cstddef>

#include <wx/string.h>

// The one decoder of UTF-8 bytes from outside (the wire, libxml2): each byte
// that starts no valid sequence (overlong forms, surrogates and code points
// above U+10FFFF included) becomes U+FFFD and the rest is kept. A strict
// decoder empties the whole text on one bad byte; a bad byte must cost that
// character only. Null `bytes` give "".
wxString DecodeUtf8Leniently(const char* bytes, size_t length);
