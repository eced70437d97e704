#pragma once

#include <map>
#include <string>
#include <vector>

namespace siw {

// Read-only access to the files of a machine below a root folder ("/" for
// the machine itself). Every read is capped, so a huge or endless file
// (a binary attribute, a character device) costs at most kMaxRead bytes.
class Files {
 public:
  static constexpr size_t kMaxRead = 64 * 1024;

  explicit Files(std::string root);

  const std::string& Root() const { return root_; }
  bool IsMachine() const { return root_.empty(); }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Up to kMaxRead bytes of the file; false when it cannot be read.
  bool Read(const std::string& relative, std::string& text) const;
  // The first line, blanks around it removed; false when unreadable or empty.
  bool ReadLine(const std::string& relative, std::string& line) const;
  // "key<separator>value" lines, trimmed; the first occurrence of a key wins.
  std::map<std::string, std::string> ReadPairs(const std::string& relative, char separator) const;
  // The names in a folder, sorted naturally ("sda2" before "sda10"), at most
  // `limit` of them; empty when it cannot be read.
  std::vector<std::string> List(const std::string& relative, size_t limit = 4096) const;
  // The last part of a symbolic link's target ("virtio-pci" for a driver
  // link); "" when it is no link.
  std::string LinkName(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string root_;
};

std::string Trim(const std::string& text);
// Strictly decimal digits that fit 64 bits.
bool ParseNumber(const std::string& text, unsigned long long& value);
// "<MB> MB (<bytes> bytes)".
std::string Megabytes(unsigned long long bytes);

}  // namespace siw
