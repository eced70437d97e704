/*
 * Reads whole files under a byte cap. For a regular file the cap is checked against its reported
 * size first, and a running count catches streams that report no size. ReadSystemFile applies the
 * settings cap and reduces the result to pass or fail.
 */
#include "platform/LimitedFileRead.h"

#include <filesystem>
#include <fstream>

namespace platform {

LimitedReadResult ReadFileLimited(const std::string& path, uintmax_t limit, std::string& content) {
  content.clear();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return LimitedReadResult::kMissing;
  if (std::filesystem::is_regular_file(status)) {
    // When the size cannot be read, `error` is set and the file is read anyway, so the loop below
    // enforces the cap.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > limit) return LimitedReadResult::kTooLarge;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return LimitedReadResult::kFailed;
  char buffer[16384];
  while (in) {
    in.read(buffer, sizeof buffer);
    content.append(buffer, static_cast<size_t>(in.gcount()));
    // With limit 10 and a 12-byte stream, the first read appends 12 bytes and this check refuses
    // them; content is cleared so callers never see partial text.
    if (content.size() > limit) {
      content.clear();
      return LimitedReadResult::kTooLarge;
    }
  }
  // Reaching end of file sets eofbit and failbit, which is normal here; only badbit marks a real
  // read error.
  if (in.bad()) {
    content.clear();
    return LimitedReadResult::kFailed;
  }
  return LimitedReadResult::kRead;
}

bool ReadSystemFile(const std::string& path, std::string& content) {
  return ReadFileLimited(path, MAX_SETTINGS_FILE_BYTES, content) == LimitedReadResult::kRead;
}

}  // namespace platform
