/*
 * Supplies the screen size, free space and interface addresses. Over the machine itself they come
 * from the X screen query, statvfs and getifaddrs. Below any other root they come from files in
 * the fixture folder. FixtureLines splits such a file into the whitespace-separated words of each
 * non-blank line, and each reader then picks the lines that fit its layout.
 */
#include "SiwSources.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/statvfs.h>

#include <sstream>

#include "platform/x11/XScreenSize.h"

namespace siw {

namespace {

// Blank lines are dropped, and runs of blanks separate words; an unreadable file gives no lines.
std::vector<std::vector<std::string>> FixtureLines(const Files& files, const std::string& name) {
  std::vector<std::vector<std::string>> lines;
  std::string text;
  if (!files.Read("fixture/" + name, text)) return lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty()) lines.push_back(fields);
  }
  return lines;
}

}  // namespace

bool ReadScreen(const Files& files, ScreenFacts& screen) {
  if (files.IsMachine()) {
    platform::XScreenSize size;
    if (!platform::ReadXScreenSize(size)) return false;
    screen = {size.width, size.height, size.name};
    return true;
  }
  for (const auto& fields : FixtureLines(files, "screen")) {
    unsigned long long width = 0, height = 0;
    // Lines that do not have exactly three fields, or have non-numeric sizes, are skipped; the
    // first line that fits decides.
    if (fields.size() != 3 || !ParseNumber(fields[0], width) || !ParseNumber(fields[1], height)) continue;
    screen = {static_cast<int>(width), static_cast<int>(height), fields[2]};
    // The screen is filled before the check, and false is returned when a side is 0 or 65536 or
    // more.
    return width > 0 && height > 0 && width < 1u << 16 && height < 1u << 16;
  }
  return false;
}

bool ReadSpace(const Files& files, const std::string& mountPoint, unsigned long long& total,
               unsigned long long& available) {
  if (files.IsMachine()) {
    struct statvfs info {};
    if (statvfs(mountPoint.c_str(), &info) != 0) return false;
    // f_bavail counts the blocks free to unprivileged users, and both counts are in f_frsize
    // units.
    total = static_cast<unsigned long long>(info.f_blocks) * info.f_frsize;
    available = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return true;
  }
  // The mount point may hold blanks: the two numbers are the last fields.
  for (const auto& fields : FixtureLines(files, "statvfs")) {
    if (fields.size() < 3) continue;
    std::string point = fields[0];
    // All fields but the last two are joined with single blanks: "/mnt/my disk 1000 400" gives
    // "/mnt/my disk", and runs of blanks become one.
    for (size_t i = 1; i + 2 < fields.size(); ++i) point += " " + fields[i];
    // The first matching line decides, even when its numbers fail to parse.
    if (point == mountPoint)
      return ParseNumber(fields[fields.size() - 2], total) && ParseNumber(fields.back(), available);
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> ReadInterfaceAddresses(const Files& files) {
  std::vector<std::pair<std::string, std::string>> found;
  if (!files.IsMachine()) {
    for (const auto& fields : FixtureLines(files, "ifaddrs"))
      if (fields.size() == 2) found.emplace_back(fields[0], fields[1]);
    return found;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // Some entries carry no address, and they are skipped.
    if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const int family = entry->ifa_addr->sa_family;
    const void* address = nullptr;
    if (family == AF_INET) address = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if (family == AF_INET6) address = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
    // Only IPv4 and IPv6 entries give an address; other families leave it null and are skipped.
    if (address != nullptr && inet_ntop(family, address, text, sizeof(text)) != nullptr)
      found.emplace_back(entry->ifa_name, text);
  }
  // Names and addresses were copied into strings before this, so freeing the list leaves them
  // intact.
  freeifaddrs(list);
  return found;
}

}  // namespace siw
