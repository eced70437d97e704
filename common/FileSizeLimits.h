#pragma once

#include <cstdint>

#include <wx/string.h>

// The largest file of each kind the programs read. A larger file is refused
// before a byte of it is parsed, so a stray or hostile file costs neither
// time nor memory; the README lists them. Each is far above what a real
// file of its kind holds. A parsed document takes up to about 40 times its
// text's size (a file of nothing but empty elements), so the limits are
// what keeps reading within a few hundred megabytes.
constexpr uint64_t FILE_SIZE_MIB = 1024u * 1024u;
// Any XML text or file without a kind of its own (a system description or
// a screen capture inside a record).
constexpr uint64_t MAX_XML_FILE_BYTES = 16u * FILE_SIZE_MIB;
constexpr uint64_t MAX_PLAN_FILE_BYTES = 1u * FILE_SIZE_MIB;
constexpr uint64_t MAX_SCENARIO_FILE_BYTES = 1u * FILE_SIZE_MIB;
constexpr uint64_t MAX_SCHEMA_FILE_BYTES = 1u * FILE_SIZE_MIB;
constexpr uint64_t MAX_CONTROLLER_STATE_FILE_BYTES = 1u * FILE_SIZE_MIB;
constexpr uint64_t MAX_HARNESS_STATE_FILE_BYTES = 1u * FILE_SIZE_MIB;
// Results and the system description they hold.
constexpr uint64_t MAX_RESULTS_FILE_BYTES = 16u * FILE_SIZE_MIB;
// The pictures of the windows and the head-up display.
constexpr uint64_t MAX_IMAGE_FILE_BYTES = 16u * FILE_SIZE_MIB;
// The most pixels a picture may decode to: a small compressed file can
// announce a huge picture, whose decoding would take 4 bytes per pixel.
constexpr uint64_t MAX_PICTURE_PIXELS = 16u * 1024u * 1024u;
// Workload files are hashed and decrypted in chunks, so their size costs
// time, not memory.
constexpr uint64_t MAX_WORKLOAD_FILE_BYTES = 4096u * FILE_SIZE_MIB;

// False, with one warning "<method>: <path> is <n> bytes, more than the
// <limit> a <kind> may have", when the file at `path` (already expanded) is
// larger than `limit`, and with "<method>: <path> is not a regular file" for
// a folder, device or pipe. A missing file passes: its reader reports that in
// its own words.
bool CheckFileSize(const char* method, const wxString& path, uint64_t limit, const wxString& kind);

// CheckFileSize for a picture, then, for a PNG or JPEG file, false with one
// warning "<method>: <path> announces a picture of <w> x <h> pixels, more
// than the <n> a picture may have" when its header announces an empty
// picture or more than MAX_PICTURE_PIXELS, before anything is decoded.
// Files of other formats, or whose header cannot be read, pass: their
// decoder reports them.
bool CheckPictureFile(const char* method, const wxString& path);
