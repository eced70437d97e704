/*
 * Keeps power scheme values in a line-based text file, reading it whole on every call and
 * rewriting it whole on every change. Each public method first normalises its identifiers and
 * loads the file into a Contents map keyed by scheme, subgroup and setting. It then either answers
 * from that map or changes it and saves through a temporary file renamed over the old one. Load
 * refuses the whole file at its first bad line, and Save is reached only after a successful Load,
 * so a malformed file is never rewritten.
 */
#include "platform/PowerSchemeStore.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <wx/log.h>

#include "platform/LimitedFileRead.h"

namespace platform {

namespace {

// Splits a line at single spaces; an empty piece makes the line malformed.
bool SplitFields(const std::string& line, std::vector<std::string>& fields) {
  // "a b" yields a and b, while a double space, a leading or trailing space or an empty line
  // produces an empty piece and returns false.
  fields.clear();
  size_t start = 0;
  while (true) {
    const size_t end = line.find(' ', start);
    // When end is npos, substr takes the rest of the line.
    const std::string field = line.substr(start, end == std::string::npos ? end : end - start);
    if (field.empty()) return false;
    fields.push_back(field);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool ParseSeconds(const std::string& text, uint32_t& value) {
  // The next == end test rejects trailing characters, and a value above the uint32_t range gives
  // result_out_of_range, so both "12s" and "5000000000" fail.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && next == end;
}

// Loops because write may store fewer bytes than asked; an interrupted write is retried, and a
// zero-byte write counts as failure.
bool WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

PowerSchemeStore::PowerSchemeStore(std::string folder) : folder_(std::move(folder)) {}

std::string PowerSchemeStore::FilePath() const { return folder_ + "/" + kFileName; }

bool PowerSchemeStore::NormaliseIdentifier(const std::string& text, std::string& identifier) {
  // Each X takes a hex digit and every other position must match exactly. A lower-case GUID comes
  // out in upper case, and one without braces fails on length.
  static const char kPattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != std::strlen(kPattern)) return false;
  std::string upper = text;
  for (size_t i = 0; i < upper.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(upper[i]);
    if (kPattern[i] == 'X') {
      if (!std::isxdigit(c)) return false;
      upper[i] = static_cast<char>(std::toupper(c));
    } else if (upper[i] != kPattern[i]) {
      return false;
    }
  }
  // `identifier` is set only on success.
  identifier = upper;
  return true;
}

bool PowerSchemeStore::NormaliseKey(const std::string& scheme, const std::string& subgroup,
                                    const std::string& setting, Key& key, const char* caller) {
  std::string schemeId, subgroupId, settingId;
  if (!NormaliseIdentifier(scheme, schemeId) || !NormaliseIdentifier(subgroup, subgroupId) ||
      !NormaliseIdentifier(setting, settingId)) {
    wxLogError("%s: not a power setting identifier: '%s' '%s' '%s'", caller,
               wxString::FromUTF8(scheme), wxString::FromUTF8(subgroup),
               wxString::FromUTF8(setting));
    return false;
  }
  // The key order is scheme, subgroup, setting, the same as in the file's value lines.
  key = Key(schemeId, subgroupId, settingId);
  return true;
}

// A scheme is known when it is active or when any value names it, so the default scheme is known
// even in an empty store.
bool PowerSchemeStore::IsKnownScheme(const Contents& contents, const std::string& scheme) {
  if (contents.active == scheme) return true;
  for (const auto& [key, value] : contents.values)
    if (std::get<0>(key) == scheme) return true;
  return false;
}

bool PowerSchemeStore::Load(Contents& contents, const char* caller) const {
  // Starts from the defaults, so a missing file, or one without an active line, leaves
  // kDefaultScheme active.
  contents = Contents();
  std::error_code error;
  if (!std::filesystem::exists(FilePath(), error)) {
    // Missing without error means no store yet, which is success with defaults; an error means the
    // path could not be examined.
    if (!error) return true;
    wxLogError("%s: cannot reach '%s': %s", caller, wxString::FromUTF8(FilePath()),
               wxString::FromUTF8(error.message()));
    return false;
  }
  std::string text;
  const LimitedReadResult read = ReadFileLimited(FilePath(), MAX_SETTINGS_FILE_BYTES, text);
  if (read == LimitedReadResult::kTooLarge) {
    wxLogError("%s: '%s' is larger than the %llu bytes a settings file may have", caller,
               wxString::FromUTF8(FilePath()), static_cast<unsigned long long>(MAX_SETTINGS_FILE_BYTES));
    return false;
  }
  if (read != LimitedReadResult::kRead) {
    wxLogError("%s: cannot read '%s'", caller, wxString::FromUTF8(FilePath()));
    return false;
  }
  std::istringstream file(text);
  std::string line;
  std::vector<std::string> fields;
  int lineNumber = 0;
  bool hasActive = false;
  while (std::getline(file, line)) {
    ++lineNumber;
    // Blank lines anywhere in the file are skipped.
    if (line.empty()) continue;
    bool valid = SplitFields(line, fields);
    // Only the first active line is taken; a second one falls to the else branch and fails the
    // whole file.
    if (valid && fields[0] == "active" && fields.size() == 2 && !hasActive) {
      valid = NormaliseIdentifier(fields[1], contents.active);
      hasActive = valid;
    } else if (valid && fields[0] == "value" && fields.size() == 5) {
      Key key;
      uint32_t seconds = 0;
      // The parts are checked left to right and stop at the first failure. emplace comes last and
      // returns false for a key already present, so a duplicate value line fails the file instead
      // of one copy winning.
      valid = NormaliseIdentifier(fields[1], std::get<0>(key)) &&
              NormaliseIdentifier(fields[2], std::get<1>(key)) &&
              NormaliseIdentifier(fields[3], std::get<2>(key)) && ParseSeconds(fields[4], seconds) &&
              contents.values.emplace(key, seconds).second;
    } else {
      valid = false;
    }
    // One bad line fails the whole load, so no caller acts on or rewrites a partial reading.
    if (!valid) {
      wxLogError("%s: '%s' line %d is not a power scheme entry; the file is left alone", caller,
                 wxString::FromUTF8(FilePath()), lineNumber);
      return false;
    }
  }
  // getline stopping at the end of the text sets eofbit and failbit, not badbit, so only a real
  // stream failure lands here.
  if (file.bad()) {
    wxLogError("%s: cannot read '%s'", caller, wxString::FromUTF8(FilePath()));
    return false;
  }
  return true;
}

bool PowerSchemeStore::Save(const Contents& contents, const char* caller) const {
  std::ostringstream text;
  // The active line comes first and the values follow in map order, so the file is rewritten
  // sorted, whatever order it was read in.
  text << "active " << contents.active << "\n";
  for (const auto& [key, seconds] : contents.values)
    text << "value " << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key)
         << " " << seconds << "\n";

  std::error_code error;
  // Creates the folder on the first save; an error here skips mkstemp and reports failure.
  std::filesystem::create_directories(folder_, error);
  // mkstemp replaces the six X's in place with a unique suffix, so the temporary file sits beside
  // the real one and rename stays within one filesystem.
  std::string tempPath = FilePath() + ".XXXXXX";
  const int fd = error ? -1 : ::mkstemp(tempPath.data());
  if (fd < 0) {
    wxLogError("%s: cannot create a file in '%s'", caller, wxString::FromUTF8(folder_));
    return false;
  }
  // fsync runs before rename so the new contents are on disk before they replace the old file.
  // close is checked too, since it can report a deferred write error.
  bool written = WriteAll(fd, text.str()) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  // On any failure the temporary file is removed and the old file stays as it was.
  if (!written || std::rename(tempPath.c_str(), FilePath().c_str()) != 0) {
    ::unlink(tempPath.c_str());
    wxLogError("%s: cannot write '%s'", caller, wxString::FromUTF8(FilePath()));
    return false;
  }
  return true;
}

bool PowerSchemeStore::GetActiveScheme(std::string& scheme) {
  Contents contents;
  if (!Load(contents, "PowerSchemeStore::GetActiveScheme")) return false;
  // With no file this is kDefaultScheme.
  scheme = contents.active;
  return true;
}

bool PowerSchemeStore::ReadACValueIndex(const std::string& scheme, const std::string& subgroup,
                                        const std::string& setting, uint32_t& value) {
  Key key;
  Contents contents;
  if (!NormaliseKey(scheme, subgroup, setting, key, "PowerSchemeStore::ReadACValueIndex") ||
      !Load(contents, "PowerSchemeStore::ReadACValueIndex"))
    return false;
  const auto found = contents.values.find(key);
  // A setting never written counts as a failure, not as zero.
  if (found == contents.values.end()) return false;
  value = found->second;
  return true;
}

bool PowerSchemeStore::WriteACValueIndex(const std::string& scheme, const std::string& subgroup,
                                         const std::string& setting, uint32_t value) {
  Key key;
  Contents contents;
  if (!NormaliseKey(scheme, subgroup, setting, key, "PowerSchemeStore::WriteACValueIndex") ||
      !Load(contents, "PowerSchemeStore::WriteACValueIndex"))
    return false;
  // SetActiveScheme demands the same, so no call adds a scheme that neither the file nor the
  // default already names.
  if (!IsKnownScheme(contents, std::get<0>(key))) {
    wxLogError("%s: no power scheme %s", "PowerSchemeStore::WriteACValueIndex",
               wxString::FromUTF8(std::get<0>(key)));
    return false;
  }
  // Overwrites an existing value or inserts a new one.
  contents.values[key] = value;
  return Save(contents, "PowerSchemeStore::WriteACValueIndex");
}

bool PowerSchemeStore::SetActiveScheme(const std::string& scheme) {
  std::string schemeId;
  // The identifier is checked before loading, so a bad one fails without reading the file.
  if (!NormaliseIdentifier(scheme, schemeId)) {
    wxLogError("%s: not a power scheme identifier: '%s'", "PowerSchemeStore::SetActiveScheme",
               wxString::FromUTF8(scheme));
    return false;
  }
  Contents contents;
  if (!Load(contents, "PowerSchemeStore::SetActiveScheme")) return false;
  if (!IsKnownScheme(contents, schemeId)) {
    wxLogError("%s: no power scheme %s", "PowerSchemeStore::SetActiveScheme",
               wxString::FromUTF8(schemeId));
    return false;
  }
  contents.active = schemeId;
  return Save(contents, "PowerSchemeStore::SetActiveScheme");
}

}  // namespace platform
