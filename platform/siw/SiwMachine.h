#pragma once

#include <string>
#include <vector>

#include "SiwXml.h"

namespace siw {

// The report's pages, read from the files of a Linux machine below `root`
// ("/" for the machine itself): proc/cpuinfo, proc/meminfo,
// proc/sys/kernel, etc/os-release, sys/class/dmi/id, sys/block,
// sys/class/drm and sys/class/net. Nothing is written. A file that cannot
// be read leaves its items out.
class Machine {
 public:
  explicit Machine(std::string root);

  Page OperatingSystem() const;
  Page SystemSummary() const;
  Page Processor() const;
  Page Memory() const;
  Page Disks() const;
  Page Video() const;
  Page NetworkAdapters() const;

 private:
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // The first line of a file, trailing blanks removed; false when unreadable.
  bool ReadLine(const std::string& relative, std::string& line) const;
  std::vector<std::string> List(const std::string& relative) const;

  std::string root_;
};

}  // namespace siw
