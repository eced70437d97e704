/*
 * Refuses files that are too large on disk or are not regular files, and refuses PNG or JPEG
 * pictures whose header announces too many pixels. The pixel check parses the header by hand from
 * the first 64 KiB, so nothing is decoded. CheckPictureFile runs CheckFileSize first, then
 * AnnouncedSize, which reads every multi-byte field with BigEndian.
 */
#include "common/FileSizeLimits.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

// The missing-file test comes first; otherwise the regular-file test would refuse a missing path.
// A size the system cannot report passes, and so does a file exactly at the limit.
bool CheckFileSize(const char* method, const wxString& path, uint64_t limit, const wxString& kind) {
  if (!wxFileName::Exists(path, wxFILE_EXISTS_ANY)) return true;
  // A device or a pipe has no size to check and may never end.
  if (!wxFileName::Exists(path, wxFILE_EXISTS_REGULAR)) {
    wxLogWarning("%s: %s is not a regular file", method, path);
    return false;
  }
  const wxULongLong size = wxFileName::GetSize(path);
  if (size != wxInvalidSize && size.GetValue() > limit) {
    wxLogWarning("%s: %s is %llu bytes, more than the %llu a %s may have", method, path,
                 static_cast<unsigned long long>(size.GetValue()), static_cast<unsigned long long>(limit), kind);
    return false;
  }
  return true;
}

namespace {

// Reads `count` bytes, most significant first; count must be at most 4. Example: 0x01 0x00 gives
// 256.
uint32_t BigEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// The size a PNG or JPEG header announces; false when there is none in the
// bytes read.
bool AnnouncedSize(const std::vector<unsigned char>& bytes, uint32_t& width, uint32_t& height) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // PNG layout: an 8-byte signature, a 4-byte chunk length, the IHDR type at bytes 12 to 15, width
  // at 16 to 19 and height at 20 to 23, hence the 24-byte minimum.
  if (bytes.size() >= 24 && std::equal(kPng, kPng + 8, bytes.begin()) &&
      std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
    width = BigEndian(&bytes[16], 4);
    height = BigEndian(&bytes[20], 4);
    return true;
  }
  if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) return false;
  // JPEG: walk the segments to the first start-of-frame marker.
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xff) return false;
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xff) {
      ++at;
      continue;
    }
    const size_t length = BigEndian(&bytes[at + 2], 2);
    // Start-of-frame markers are C0 to CF except C4, C8 and CC, which share that range but carry
    // no frame size.
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > bytes.size()) return false;
      // After the length come a precision byte, then height and width of two bytes each, ending at
      // at+9.
      height = BigEndian(&bytes[at + 5], 2);
      width = BigEndian(&bytes[at + 7], 2);
      return true;
    }
    if (length < 2) return false;
    // The length counts its own two bytes but not the marker, so the next segment starts 2 +
    // length further on.
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool CheckPictureFile(const char* method, const wxString& path) {
  if (!CheckFileSize(method, path, MAX_IMAGE_FILE_BYTES, "picture")) return false;
  std::ifstream in(path.fn_str(), std::ios::binary);
  // A file that passed the size check but cannot be opened still passes; its decoder reports it.
  if (!in) return true;
  std::vector<unsigned char> bytes(64 * 1024);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  uint32_t width = 0;
  uint32_t height = 0;
  if (!AnnouncedSize(bytes, width, height)) return true;
  // The product is taken in 64 bits so two 32-bit sides cannot wrap. Example: 4096 x 4096 is
  // exactly 16777216 and passes.
  if (width == 0 || height == 0 || uint64_t{width} * height > MAX_PICTURE_PIXELS) {
    wxLogWarning("%s: %s announces a picture of %u x %u pixels, more than the %llu a picture may have", method, path,
                 width, height, static_cast<unsigned long long>(MAX_PICTURE_PIXELS));
    return false;
  }
  return true;
}
