#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// The one decoder of UTF-8 bytes from outside (the wire, libxml2): each byte
// that starts no valid sequence (overlong forms, surrogates and code points
// above U+10FFFF included) becomes U+FFFD and the rest is kept. A strict
// decoder empties the whole text on one bad byte; a bad byte must cost that
// character only. Null `bytes` give "".
wxString DecodeUtf8Leniently(const char* bytes, size_t length);

// The one UTF-8 sequence rule, shared by every decoder: the code point of
// the sequence that starts `bytes` (`length` > 0) into `c`, and how many
// bytes it took. A byte that starts no valid sequence (overlong forms,
// surrogates and code points above U+10FFFF included) takes 1 byte and
// gives U+FFFD. 0 when the sequence is cut short by the end of the bytes:
// a reader of a stream waits for more, one at the end takes it as invalid.
size_t DecodeUtf8Sequence(const unsigned char* bytes, size_t length, uint32_t& c);
