#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempBenchmarkDir.h"

namespace testing_support {

// A folder laid out like the parts of a Linux machine that the management
// queries read: proc/mounts, proc/net/route, dev/disk/by-label and
// sys/class/net, filled by the test.
class FakeSystemRoot {
 public:
  explicit FakeSystemRoot(const TempBenchmarkDir& dir, const std::string& name = "machine")
      : dir_(dir), name_(name) {
    std::filesystem::create_directories(Path() + "/dev/disk/by-label");
    std::filesystem::create_directories(Path() + "/sys/class/net");
    Write("proc/mounts", "");
    ClearRoutes();
  }

  std::string Path() const { return dir_.File(name_); }
  bool Write(const std::string& relative, const std::string& content) const {
    return dir_.WriteFile(name_ + "/" + relative, content);
  }

  // A by-label link as udev makes it: `encodedName` -> ../../`device`.
  void AddLabel(const std::string& encodedName, const std::string& device) const {
    std::filesystem::create_symlink("../../" + device, Path() + "/dev/disk/by-label/" + encodedName);
  }
  void AddMount(const std::string& device, const std::string& mountPoint, const std::string& type) const {
    Append("proc/mounts", device + " " + mountPoint + " " + type + " rw,relatime 0 0\n");
  }
  // An interface of sys/class/net with its flags (hex) and operstate.
  void AddInterface(const std::string& name, const std::string& flags, const std::string& operState,
                    const std::string& carrier = "1") const {
    const std::string folder = "sys/class/net/" + name + "/";
    Write(folder + "flags", flags + "\n");
    Write(folder + "operstate", operState + "\n");
    Write(folder + "carrier", carrier + "\n");
    Write(folder + "ifindex", "3\n");
    Write(folder + "address", "02:00:00:00:00:01\n");
  }
  void ClearRoutes() const { Write("proc/net/route", kRouteHeader); }
  // A routing-table line in the kernel's own layout.
  void AddRoute(const std::string& name, const std::string& destination, const std::string& gateway,
                const std::string& flags, const std::string& metric, const std::string& mask) const {
    Append("proc/net/route", name + "\t" + destination + "\t" + gateway + "\t" + flags + "\t0\t0\t" + metric +
                                 "\t" + mask + "\t0\t0\t0\n");
  }

 private:
  static constexpr const char* kRouteHeader =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

  void Append(const std::string& relative, const std::string& line) const {
    Write(relative, dir_.ReadFile(name_ + "/" + relative) + line);
  }

  const TempBenchmarkDir& dir_;
  std::string name_;
};

}  // namespace testing_support
