#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SiwFiles.h"

namespace siw {

// The facts that do not come from files. Over the machine itself they come
// from the X server, statvfs and getifaddrs; below any other root from the
// files "fixture/screen" ("<width> <height> <name>"), "fixture/statvfs"
// ("<mount point> <total bytes> <free bytes>" a line) and "fixture/ifaddrs"
// ("<interface> <address>" a line), so a fixture tree gives the same report
// on every machine.
struct ScreenFacts {
  int width = 0;
  int height = 0;
  std::string name;
};

bool ReadScreen(const Files& files, ScreenFacts& screen);
bool ReadSpace(const Files& files, const std::string& mountPoint, unsigned long long& total,
               unsigned long long& available);
// (interface, address) pairs, IPv4 and IPv6, in the order the system gives.
std::vector<std::pair<std::string, std::string>> ReadInterfaceAddresses(const Files& files);

}  // namespace siw
