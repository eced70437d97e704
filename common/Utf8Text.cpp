#include "common/Utf8Text.h"

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool IsEncodable(uint32_t c) { return !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF; }

// Code points are stored one per wchar_t.
static_assert(sizeof(wchar_t) == 4, "texts are built as code points");

}  // namespace

size_t DecodeUtf8Sequence(const unsigned char* bytes, size_t length, uint32_t& c) {
  const unsigned char b = bytes[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  size_t extra = 0;
  uint32_t minimum = 0;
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
    c = kReplacementCharacter;
    return 1;
  }
  if (extra >= length) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = bytes[k];
    if ((next & 0xC0) != 0x80) {
      c = kReplacementCharacter;
      return 1;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || !IsEncodable(c)) {
    c = kReplacementCharacter;
    return 1;
  }
  return extra + 1;
}

wxString DecodeUtf8Leniently(const char* input, size_t length) {
  if (input == nullptr) return wxString();
  const auto* bytes = reinterpret_cast<const unsigned char*>(input);
  // Reserved once (a byte gives at most one character) and filled through a
  // small piece that stays in the cache: the toolkit's write buffers would
  // make a second text of the whole size and copy it over.
  wxString text;
  text.reserve(length);
  constexpr size_t kPiece = 4096;
  wchar_t piece[kPiece];
  size_t written = 0;
  size_t i = 0;
  while (i < length) {
    unsigned char b = bytes[i];
    uint32_t c = b;
    size_t taken = 1;
    if (b >= 0x80) {
      taken = DecodeUtf8Sequence(bytes + i, length - i, c);
      if (taken == 0) {
        c = kReplacementCharacter;
        taken = 1;
      }
    }
    piece[written++] = static_cast<wchar_t>(c);
    i += taken;
    if (written == kPiece) {
      text.append(piece, written);
      written = 0;
    }
  }
  text.append(piece, written);
  return text;
}
