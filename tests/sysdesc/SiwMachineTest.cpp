// The machine's own library against the running machine: every fact the
// report gives is compared with what the system says through another way
// (a system call, or a file read here), where the machine has it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dynlib.h>

#include "common/XmlText.h"
#include "common/Xml2Document.h"
#include "tests/support/CapturingLog.h"

namespace {

using Values = std::multiset<std::string>;

// `bytes >> 20` gives whole mebibytes, rounded down. For example, 16694693888 bytes gives "15921
// MB (16694693888 bytes)", the same form the report uses.
std::string Megabytes(unsigned long long bytes) {
  return std::to_string(bytes >> 20) + " MB (" + std::to_string(bytes) + " bytes)";
}

// A missing or unreadable file gives an empty vector, because the stream fails before the first
// getline. Callers treat "empty" as "the machine has no such file".
std::vector<std::string> Lines(const char* path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// F_OK checks only that the path exists, not that it can be read.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The whole disks: on a device of their own, no optical or floppy drives.
std::vector<std::string> DisksOfTheMachine() {
  std::vector<std::string> disks;
  if (DIR* folder = opendir("/sys/block")) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      // The type file is read before the name checks. For "." and ".." it simply does not exist
      // and gives an empty vector.
      const auto type = Lines(("/sys/block/" + name + "/device/type").c_str());
      // Entries without a device folder are skipped. Names starting with "sr" or "fd" are skipped.
      // A device whose type file reads "5" is skipped. A device with no type file is kept.
      if (name[0] != '.' && Exists("/sys/block/" + name + "/device") && name.rfind("sr", 0) != 0 &&
          name.rfind("fd", 0) != 0 && (type.empty() || type[0] != "5"))
        disks.push_back(name);
    }
    closedir(folder);
  }
  return disks;
}

class SiwMachineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Uptime is read before the library is loaded, so the report's uptime cannot be earlier than
    // this reading.
    struct sysinfo before {};
    ASSERT_EQ(sysinfo(&before), 0);
    uptimeBefore_ = before.uptime;
    wxDynamicLibrary library(SIW_LIBRARY_PATH, wxDL_NOW | wxDL_VERBATIM);
    ASSERT_TRUE(library.IsLoaded());
    // The symbol is cast and called at once. The text is parsed on the next line, while `library`
    // is still in scope and loaded.
    const char* text = reinterpret_cast<const char* (*)()>(library.GetSymbol("GetInfoA"))();
    ASSERT_NE(text, nullptr);
    // An ASSERT failure in SetUp stops the test before its body runs, so every test body can rely
    // on `report_` having been parsed.
    ASSERT_TRUE(report_.LoadString(FromCString(text), true)) << text;
  }

  // The Value of every item the path selects below the report.
  Values Report(const std::string& path) const {
    Values values;
    // A multiset keeps duplicate values, so two items with the same Value count twice when
    // compared with the machine's answer.
    for (const Xml2Node& node : report_.SelectDocumentNodes(wxString::FromUTF8("/report/" + path)))
      values.insert(node.GetProp("Value").utf8_string());
    return values;
  }

  // Parsed once per test in SetUp. Each test reads it through Report.
  Xml2Document report_;
  long uptimeBefore_ = 0;
  testing_support::CapturingLog log_;
};

// What the machine says of each fact; nullopt where it does not have it.
struct Fact {
  const char* path;
  // Returns the machine's own answer, or nullopt to skip the fact on hosts that lack it. Lambdas
  // declared as returning plain Values are never skipped.
  std::function<std::optional<Values>()> machine;
};

TEST_F(SiwMachineTest, EveryFactMatchesTheRunningMachine) {
  utsname system{};
  ASSERT_EQ(uname(&system), 0);
  struct sysinfo memory {};
  ASSERT_EQ(sysinfo(&memory), 0);
  // Each entry pairs a report path with an independent reading of the same fact.
  const Fact facts[] = {
      {"software/page[@Title='Operating System']/item[@Property='Name']",
       []() -> std::optional<Values> {
         for (const std::string& line : Lines("/etc/os-release"))
           if (line.rfind("PRETTY_NAME=", 0) == 0) {
             std::string name = line.substr(12);
             // Strips the first and last characters when the value opens with a quote. For
             // example, PRETTY_NAME="Debian GNU/Linux 12 (bookworm)" gives Debian GNU/Linux 12
             // (bookworm).
             if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
             return Values{name};
           }
         return std::nullopt;
       }},
      {"software/page[@Title='Operating System']/item[@Property='Kernel']",
       [&] { return Values{std::string(system.sysname) + " " + system.release}; }},
      {"software/page[@Title='Operating System']/item[@Property='Kernel Version']",
       [&] { return Values{system.version}; }},
      {"hardware/page[@Title='CPU Info']/item/item[@Property='Cores']",
       []() -> std::optional<Values> {
         std::set<std::string> cores;
         // Cores are counted as distinct "package/core" pairs, so two hyperthreads that both read
         // "0/0" count as one core. CPUs without topology files are ignored.
         for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_CONF); ++cpu) {
           const std::string topology = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
           const auto package = Lines((topology + "physical_package_id").c_str());
           const auto core = Lines((topology + "core_id").c_str());
           if (!package.empty() && !core.empty()) cores.insert(package[0] + "/" + core[0]);
         }
         if (cores.empty()) return std::nullopt;
         return Values{std::to_string(cores.size())};
       }},
      {"hardware/page[@Title='Storage Devices']/item/item[@Property='Size']",
       []() -> std::optional<Values> {
         Values sizes;
         for (const std::string& disk : DisksOfTheMachine()) {
           const auto sectors = Lines(("/sys/block/" + disk + "/size").c_str());
           // The size file counts 512-byte sectors. For example, 1953525168 sectors give
           // 1000204886016 bytes, shown as "953869 MB (1000204886016 bytes)".
           if (!sectors.empty()) sizes.insert(Megabytes(std::stoull(sectors[0]) * 512));
         }
         if (sizes.empty()) return std::nullopt;
         return sizes;
       }},
      {"software/page[@Title='Operating System']/item[@Property='Architecture']",
       [&] { return Values{system.machine}; }},
      {"software/page[@Title='Operating System']/item[@Property='Computer Name']",
       [] {
         char host[256] = {};
         // The buffer is zeroed and one byte is held back, so the name stays terminated even if
         // gethostname truncates it.
         gethostname(host, sizeof(host) - 1);
         return Values{host};
       }},
      {"hardware/page[@Title='CPU Info']/item/item[@Property='Logical Processors']",
       [] { return Values{std::to_string(sysconf(_SC_NPROCESSORS_ONLN))}; }},
      {"hardware/page[@Title='CPU Info']/item[@Property='Processor']",
       []() -> std::optional<Values> {
         for (const std::string& line : Lines("/proc/cpuinfo"))
           if (line.rfind("model name", 0) == 0) {
             // Everything after the first colon, with leading spaces removed below. "model name\t:
             // Intel(R) ..." gives "Intel(R) ...".
             const std::string name = line.substr(line.find(':') + 1);
             return Values{name.substr(name.find_first_not_of(' '))};
           }
         return std::nullopt;
       }},
      {"hardware/page[@Title='Memory']/item[@Property='Total Physical Memory']",
       [&] { return Values{Megabytes(static_cast<unsigned long long>(memory.totalram) * memory.mem_unit)}; }},
      {"hardware/page[@Title='Memory']/item[@Property='Total Swap Space']",
       [&] { return Values{Megabytes(static_cast<unsigned long long>(memory.totalswap) * memory.mem_unit)}; }},
      {"hardware/page[@Title='Volumes']/item[@Value='/']/item[@Property='Total Size']",
       []() -> std::optional<Values> {
         bool onDevice = false;
         for (const std::string& line : Lines("/proc/mounts"))
           if (line.rfind("/dev/", 0) == 0 && line.find(" / ") != std::string::npos) onDevice = true;
         struct statvfs root {};
         if (!onDevice || statvfs("/", &root) != 0) return std::nullopt;
         // Total size is f_blocks counted in fragments of f_frsize bytes.
         return Values{Megabytes(static_cast<unsigned long long>(root.f_blocks) * root.f_frsize)};
       }},
      {"network/page[@Title='Network Adapters']/item[@Property='Adapter']",
       [] {
         Values names;
         if (struct if_nameindex* list = if_nameindex()) {
           // The array ends with an entry whose index is 0.
           for (struct if_nameindex* entry = list; entry->if_index != 0; ++entry) names.insert(entry->if_name);
           if_freenameindex(list);
         }
         return names;
       }},
      {"network/page[@Title='Network Adapters']/item/item[@Property='IP Address']",
       [] {
         Values addresses;
         ifaddrs* list = nullptr;
         // A failing getifaddrs returns an empty set, not nullopt, so the report is then expected
         // to show no IP address at all.
         if (getifaddrs(&list) != 0) return addresses;
         for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
           if (entry->ifa_addr == nullptr) continue;
           char text[INET6_ADDRSTRLEN] = {};
           const int family = entry->ifa_addr->sa_family;
           if (family == AF_INET)
             inet_ntop(family, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof(text));
           else if (family == AF_INET6)
             inet_ntop(family, &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof(text));
           else
             continue;
           addresses.insert(text);
         }
         freeifaddrs(list);
         return addresses;
       }},
      {"network/page[@Title='Routes']/item[@Property='Default Gateway']",
       []() -> std::optional<Values> {
         Values gateways;
         for (const std::string& line : Lines("/proc/net/route")) {
           std::istringstream fields(line);
           std::string interface, destination, gateway;
           // Only default routes, whose destination is all zeros, are kept. The header line fails
           // the destination check and is skipped.
           if (!(fields >> interface >> destination >> gateway) || destination != "00000000") continue;
           in_addr address{};
           // The kernel writes the gateway as a hex dump of the stored address, so loading the
           // parsed number straight into s_addr restores it without ntohl. On a little-endian
           // host, "0102A8C0" gives 192.168.2.1.
           address.s_addr = static_cast<in_addr_t>(std::stoul(gateway, nullptr, 16));
           gateways.insert(inet_ntoa(address));
         }
         if (gateways.empty()) return std::nullopt;
         return gateways;
       }},
      {"network/page[@Title='DNS']/item[@Property='DNS Server']",
       []() -> std::optional<Values> {
         Values servers;
         for (const std::string& line : Lines("/etc/resolv.conf")) {
           std::istringstream fields(line);
           std::string keyword, server;
           // Only "nameserver" lines with a second word count. Comments and other keywords are
           // ignored.
           if (fields >> keyword >> server && keyword == "nameserver") servers.insert(server);
         }
         if (servers.empty()) return std::nullopt;
         return servers;
       }},
      {"software/page[@Title='Locale']/item[@Property='Time Zone']",
       []() -> std::optional<Values> {
         const auto lines = Lines("/etc/timezone");
         // /etc/timezone wins when its first line is not empty. Otherwise the zone is taken from
         // the /etc/localtime link.
         if (!lines.empty() && !lines[0].empty()) return Values{lines[0]};
         char target[4096] = {};
         // readlink does not add a terminator, so the string is built from the returned length.
         // The link must point inside a zoneinfo folder.
         const ssize_t length = readlink("/etc/localtime", target, sizeof(target) - 1);
         const std::string link = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
         if (link.find("zoneinfo/") == std::string::npos) return std::nullopt;
         // Skips the 9 characters of "zoneinfo/". For example, "/usr/share/zoneinfo/Europe/Paris"
         // gives "Europe/Paris".
         return Values{link.substr(link.find("zoneinfo/") + 9)};
       }},
      {"software/page[@Title='Locale']/item[@Property='Language']",
       []() -> std::optional<Values> {
         // The variables are checked in this order, and the first one that is set and not empty is
         // the expected language.
         for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
           if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return Values{value};
         return std::nullopt;
       }},
      {"hardware/page[@Title='System Summary']/item[@Property='Model']",
       []() -> std::optional<Values> {
         const auto lines = Lines("/sys/class/dmi/id/product_name");
         if (lines.empty() || lines[0].empty()) return std::nullopt;
         // Trailing spaces are trimmed. A value made only of spaces gives npos, and npos + 1 wraps
         // to 0, so the result is an empty string rather than a skip.
         return Values{lines[0].substr(0, lines[0].find_last_not_of(' ') + 1)};
       }},
      {"hardware/page[@Title='Sound']/item[@Property='Sound Device']",
       []() -> std::optional<Values> {
         // The fact is skipped only when the file is missing. An existing file that lists no card
         // expects an empty Sound page.
         if (!Exists("/proc/asound/cards")) return std::nullopt;
         Values cards;
         for (const std::string& line : Lines("/proc/asound/cards")) {
           const size_t dash = line.find(" - ");
           // Card lines look like " 0 [PCH ]: HDA-Intel - HDA Intel PCH", and the name is the text
           // after " - ". Continuation lines have no "]: " and are ignored.
           if (line.find("]: ") != std::string::npos && dash != std::string::npos) cards.insert(line.substr(dash + 3));
         }
         return cards;
       }},
  };
  std::string skipped;
  for (const Fact& fact : facts) {
    const std::optional<Values> machine = fact.machine();
    if (!machine.has_value()) {
      skipped += std::string("\n  ") + fact.path;
      continue;
    }
    // The multisets must match exactly: same values, same number of each, in any order.
    EXPECT_EQ(Report(fact.path), *machine) << fact.path;
  }
  // Skipped facts are printed, not failed, so a host without some of these files still passes.
  if (!skipped.empty()) std::cout << "This machine does not have:" << skipped << "\n";
}

// Devices are counted as the kernel lists them, each kind only where the
// machine has its folder.
TEST_F(SiwMachineTest, EveryDeviceTheKernelListsIsReported) {
  struct Kind {
    const char* folder;
    const char* path;
    std::function<bool(const std::string& entry)> counts;
  } kinds[] = {
      {"/sys/bus/pci/devices", "hardware/page[@Title='PCI']/item", [](const std::string&) { return true; }},
      {"/sys/bus/usb/devices", "hardware/page[@Title='USB']/item",
       [](const std::string& entry) { return Exists("/sys/bus/usb/devices/" + entry + "/idVendor"); }},
      {"/sys/class/power_supply", "hardware/page[@Title='Batteries']/item",
       [](const std::string& entry) {
         const auto type = Lines(("/sys/class/power_supply/" + entry + "/type").c_str());
         return !type.empty() && type[0] == "Battery";
       }},
      {"/sys/block", "hardware/page[@Title='Storage Devices']/item",
       [](const std::string& entry) {
         // An entry counts as a storage device only if it passes the same filter DisksOfTheMachine
         // applies to the whole folder.
         const auto disks = DisksOfTheMachine();
         return std::find(disks.begin(), disks.end(), entry) != disks.end();
       }},
  };
  for (const Kind& kind : kinds) {
    if (!Exists(kind.folder)) {
      std::cout << "This machine has no " << kind.folder << "\n";
      continue;
    }
    size_t count = 0;
    if (auto* folder = opendir(kind.folder)) {
      while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.' && kind.counts(entry->d_name)) ++count;
      closedir(folder);
    }
    // The expected count is capped at 64, so the test expects the report to list at most 64 items
    // of each kind.
    EXPECT_EQ(Report(kind.path).size(), std::min<size_t>(count, 64)) << kind.folder;
  }
}

// Seconds since boot, read between two readings of the kernel's own count
// (which rounds up a started second).
TEST_F(SiwMachineTest, UptimeLiesBetweenTwoReadingsOfTheKernel) {
  struct sysinfo after {};
  ASSERT_EQ(sysinfo(&after), 0);
  const Values uptime = Report("software/page[@Title='Operating System']/item[@Property='Uptime']");
  ASSERT_EQ(uptime.size(), 1u);
  unsigned long long days = 0, hours = 0, minutes = 0, seconds = 0;
  // All four fields must parse. A report written without "days", for example, fails here with the
  // raw value printed.
  ASSERT_EQ(std::sscanf(uptime.begin()->c_str(), "%llu days, %llu:%llu:%llu", &days, &hours, &minutes, &seconds), 4)
      << *uptime.begin();
  // For example, "1 days, 02:03:04" gives ((1*24+2)*60+3)*60+4 = 93784 seconds.
  const long long reported = static_cast<long long>(((days * 24 + hours) * 60 + minutes) * 60 + seconds);
  // uptimeBefore_ was read in SetUp before the library ran, and `after` was read after it, so the
  // report's uptime must lie between the two.
  EXPECT_GE(reported, uptimeBefore_ - 1);
  EXPECT_LE(reported, after.uptime);
}

// Each adapter's hardware address and MTU as the kernel gives them through
// the socket interface.
TEST_F(SiwMachineTest, AdapterAddressesAndSizesMatchTheKernel) {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(probe, 0);
  for (const Xml2Node& adapter :
       report_.SelectDocumentNodes("/report/network/page[@Title='Network Adapters']/item[@Property='Adapter']")) {
    const std::string name = adapter.GetProp("Value").utf8_string();
    const std::string path = "network/page[@Title='Network Adapters']/item[@Value='" + name + "']/item";
    ifreq request{};
    // snprintf truncates the name to fit ifr_name and always terminates it.
    std::snprintf(request.ifr_name, sizeof(request.ifr_name), "%s", name.c_str());
    if (ioctl(probe, SIOCGIFMTU, &request) == 0) {
      EXPECT_EQ(Report(path + "[@Property='MTU']"), Values{std::to_string(request.ifr_mtu)}) << name;
    }
    // The same request is reused. The MTU call leaves ifr_name untouched, so it still names this
    // adapter.
    if (ioctl(probe, SIOCGIFHWADDR, &request) == 0 &&
        (request.ifr_hwaddr.sa_family == ARPHRD_ETHER || request.ifr_hwaddr.sa_family == ARPHRD_LOOPBACK)) {
      char mac[18];
      const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
      std::snprintf(mac, sizeof(mac), "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                    bytes[4], bytes[5]);
      EXPECT_EQ(Report(path + "[@Property='MAC Address']"), Values{mac}) << name;
    }
  }
  close(probe);
}

// Tests run without an X display: the monitor is then left out rather than
// guessed, and the report is complete otherwise.
TEST_F(SiwMachineTest, WithoutAnXDisplayNoMonitorIsReported) {
  if (std::getenv("DISPLAY") != nullptr) GTEST_SKIP() << "an X display is set";
  EXPECT_TRUE(Report("hardware/page[@Title='Video']/item[@Property='Monitor']").empty());
  // The path selects the Video page node itself, so this checks that exactly one Video page is
  // present even without a monitor.
  EXPECT_EQ(Report("hardware/page[@Title='Video']").size(), 1u);
}

}  // namespace
