/*
 * Provides read-only file helpers below a root folder, plus text helpers shared by the report
 * pages. Files builds root-based paths and reads regular files with a byte cap. On top of that it
 * offers first lines, key-value maps, naturally sorted folder listings, link targets and existence
 * checks. Listings sort with NaturalLess, which compares runs of digits by value and breaks ties
 * with a plain string comparison.
 */
#include "SiwFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>

namespace siw {

namespace {

// Index just past the run of digits starting at `at`; `at` itself when no digit is there.
size_t DigitsEnd(const std::string& text, size_t at) {
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at;
}

// The digits without leading zeros ("0" stays "0").
std::string Digits(const std::string& text, size_t begin, size_t end) {
  while (end - begin > 1 && text[begin] == '0') ++begin;
  return text.substr(begin, end - begin);
}

// "sda2" < "sda10": runs of digits compare by value.
bool NaturalOrder(const std::string& a, const std::string& b) {
  // Two indices, because digit runs of different lengths are consumed together, as in "a007"
  // against "a7".
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      const size_t endA = DigitsEnd(a, i), endB = DigitsEnd(b, j);
      const std::string numberA = Digits(a, i, endA), numberB = Digits(b, j, endB);
      // With leading zeros gone, a shorter run is a smaller number: "2" (one digit) sorts before
      // "10" (two digits). Runs of equal length compare as strings, which matches their numeric
      // order.
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // When one name runs out first, the one with less left is smaller: "sda" sorts before "sda1".
  return a.size() - i < b.size() - j;
}

// Names equal by value ("a01", "a1") still get a fixed order.
bool NaturalLess(const std::string& a, const std::string& b) {
  if (NaturalOrder(a, b)) return true;
  if (NaturalOrder(b, a)) return false;
  // Both natural comparisons fail for "a01" and "a1", so the bytes decide: '0' < '1' puts "a01"
  // first.
  return a < b;
}

}  // namespace

// Trailing slashes are stripped, so "/" becomes "", which IsMachine reads as the machine itself;
// Path("proc/uptime") then gives "/proc/uptime".
Files::Files(std::string root) : root_(std::move(root)) {
  while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

bool Files::Read(const std::string& relative, std::string& text) const {
  // Non-blocking, so a FIFO or a device node planted in the tree cannot
  // stall the report.
  const int fd = open(Path(relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  // Only regular files are read; a folder or device node is refused even though open succeeded.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  text.clear();
  char buffer[4096];
  bool ok = true;
  // Each read asks for at most the room left, so the text stops at exactly kMaxRead bytes. The
  // loop also ends at end of file or on an error.
  while (text.size() < kMaxRead) {
    const ssize_t got = read(fd, buffer, std::min(sizeof(buffer), kMaxRead - text.size()));
    // Interrupted reads are retried. Any other error returns false, and text keeps what was read
    // before the error.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return ok;
}

bool Files::ReadLine(const std::string& relative, std::string& line) const {
  std::string text;
  if (!Read(relative, text)) return false;
  // Without a newline the whole text is the line; an empty or blank first line gives false.
  line = Trim(text.substr(0, text.find('\n')));
  return !line.empty();
}

std::map<std::string, std::string> Files::ReadPairs(const std::string& relative, char separator) const {
  std::map<std::string, std::string> pairs;
  std::string text;
  if (!Read(relative, text)) return pairs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t at = line.find(separator);
    if (at == std::string::npos) continue;
    // Both sides are trimmed: "MemTotal:   2048 kB" gives "MemTotal" → "2048 kB". Lines without
    // the separator are skipped.
    pairs.emplace(Trim(line.substr(0, at)), Trim(line.substr(at + 1)));
  }
  return pairs;
}

std::vector<std::string> Files::List(const std::string& relative, size_t limit) const {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list.
  if (DIR* folder = opendir(Path(relative).c_str())) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  // The limit is applied after sorting, so the first names in natural order are kept.
  if (names.size() > limit) names.resize(limit);
  return names;
}

std::string Files::LinkName(const std::string& relative) const {
  char target[PATH_MAX];
  // readlink does not add a terminating null, so the text is built from the returned length.
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole target;
  // "../../sdb1" gives "sdb1".
  const ssize_t length = readlink(Path(relative).c_str(), target, sizeof(target) - 1);
  if (length <= 0) return std::string();
  const std::string text(target, static_cast<size_t>(length));
  return text.substr(text.rfind('/') + 1);
}

bool Files::Exists(const std::string& relative) const {
  struct stat info {};
  // stat follows links, so a link whose target is gone counts as missing.
  return stat(Path(relative).c_str(), &info) == 0;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool ParseNumber(const std::string& text, unsigned long long& value) {
  // Any value of at most 19 digits is below 10^19, which is less than 2^64, so stoull cannot
  // overflow. Signs and blanks are refused.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(text);
  return true;
}

std::string Megabytes(unsigned long long bytes) {
  // The megabyte count is truncated: 1572864 bytes gives "1 MB (1572864 bytes)".
  return std::to_string(bytes >> 20) + " MB (" + std::to_string(bytes) + " bytes)";
}

}  // namespace siw
