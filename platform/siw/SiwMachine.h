#pragma once

#include <string>
#include <vector>

#include "SiwFiles.h"
#include "SiwXml.h"

namespace siw {

// The report's pages, read from the files of a Linux machine below `root`
// ("/" for the machine itself) and, for the screen, the free space and the
// interface addresses, from the sources of SiwSources.h. Nothing is written,
// no device node is opened and no program is run; serial numbers and other
// identifiers are never read. A file that cannot be read leaves its items
// out, and a page with nothing to say is written empty.
class Machine {
 public:
  explicit Machine(std::string root);

  // Software.
  Page OperatingSystem() const;
  Page Locale() const;
  // Hardware.
  Page SystemSummary() const;
  Page Motherboard() const;
  Page Processor() const;
  Page Memory() const;
  Page Sensors() const;
  Page Disks() const;
  Page Volumes() const;
  Page Video() const;
  Page Sound() const;
  Page Usb() const;
  Page Pci() const;
  Page Batteries() const;
  // Network.
  Page NetworkAdapters() const;
  Page Routes() const;
  Page NameServers() const;

 private:
  std::string OperatingSystemName() const;
  std::string KernelName() const;
  std::string ComputerName() const;
  std::string ProcessorName() const;
  std::string TotalMemory() const;

  Files files_;
};

}  // namespace siw
