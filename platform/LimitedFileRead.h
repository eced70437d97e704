#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The most a settings file of ours (the registry and power scheme stores) or
// a system file read whole in their place may hold: they are a few lines.
constexpr uintmax_t MAX_SETTINGS_FILE_BYTES = 1024u * 1024u;

enum class LimitedReadResult { kRead, kMissing, kTooLarge, kFailed };

// Reads the whole file at `path` into `content` when it holds at most
// `limit` bytes. A regular file that is larger is refused by its size before
// a byte is read; a file whose size the system does not tell (/proc, /sys)
// is read up to one byte past the limit and then refused.
LimitedReadResult ReadFileLimited(const std::string& path, uintmax_t limit, std::string& content);

// A system file (/proc, /sys, a few lines) read whole within
// MAX_SETTINGS_FILE_BYTES; false when it is missing, larger or unreadable.
bool ReadSystemFile(const std::string& path, std::string& content);

}  // namespace platform
