#include "common/Utf8Text.h"

namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
size_t ValidSequenceLength(const char* bytes, size_t size, size_t at) {
  const auto byte = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > size) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t index = 2; index < length; ++index)
    if (byte(at + index) < 0x80 || byte(at + index) > 0xBF) return 0;
  return length;
}

}  // namespace

wxString DecodeUtf8Leniently(const char* bytes, size_t size) {
  wxString text;
  if (bytes == nullptr) return text;
  size_t runStart = 0;
  size_t at = 0;
  while (at < size) {
    const size_t length = ValidSequenceLength(bytes, size, at);
    if (length > 0) {
      at += length;
      continue;
    }
    text += wxString::FromUTF8(bytes + runStart, at - runStart);
    text += wxUniChar(0xFFFD);
    runStart = ++at;
  }
  text += wxString::FromUTF8(bytes + runStart, at - runStart);
  return text;
}
