#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/SysfsGraphicsAdapters.h"
#include "sysdesc/GraphicsInfo.h"
#include "sysdesc/SystemProbes.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

using testing_support::ProbeDocument;
using testing_support::TempBenchmarkDir;

// A card of sys/class/drm with the device files a driver writes; an empty
// memory text leaves that file out.
void AddCard(const TempBenchmarkDir& dir, const std::string& card, const std::string& uevent,
             const std::string& vram = "", const std::string& gtt = "") {
  const std::string device = "root/sys/class/drm/" + card + "/device/";
  ASSERT_TRUE(dir.WriteFile(device + "uevent", uevent));
  if (!vram.empty()) {
    ASSERT_TRUE(dir.WriteFile(device + "mem_info_vram_total", vram + "\n"));
  }
  if (!gtt.empty()) {
    ASSERT_TRUE(dir.WriteFile(device + "mem_info_gtt_total", gtt + "\n"));
  }
}

std::string ProbeGraphics(const TempBenchmarkDir& dir, bool& added) {
  platform::SysfsGraphicsAdapters adapters(dir.File("root"));
  platform::ScopedPlatform<platform::IGraphicsAdapters> installed(adapters);
  ProbeDocument document;
  added = sysdesc::AddGraphics(document.Additional());
  return document.Added();
}

TEST(GraphicsInfoTest, DescribesEveryCardTheBootedOneFirstThenByNumber) {
  TempBenchmarkDir dir;
  AddCard(dir, "card0", "DRIVER=amdgpu\nPCI_ID=1002:67DF\n", "268435456", "4294967296");
  AddCard(dir, "card1", "DRIVER=i915\nPCI_ID=8086:5917\n");
  AddCard(dir, "card10", "DRIVER=nouveau\n", "1048575");
  ASSERT_TRUE(dir.WriteFile("root/sys/class/drm/card10/device/boot_vga", "1\n"));
  ASSERT_TRUE(dir.WriteFile("root/sys/class/drm/card1/device/boot_vga", "0\n"));
  ASSERT_TRUE(dir.WriteFile("root/sys/class/drm/card0-HDMI-A-1/status", "connected\n"));
  ASSERT_TRUE(dir.WriteFile("root/sys/class/drm/renderD128/dev", "226:128\n"));
  ASSERT_TRUE(dir.WriteFile("root/sys/class/drm/version", "drm 1.1.0 20060810\n"));
  // A card whose device cannot be described is left out.
  std::filesystem::create_directories(dir.File("root/sys/class/drm/card2"));
  ASSERT_TRUE(dir.WriteFile("root/usr/share/misc/pci.ids",
                            "# comment\n1002  Advanced Devices\n\t67df  Ellesmere\n\t\t1002 0b31  Sub\n"
                            "8086  Chips Corp\n\t1234  Other\n"));
  bool added = false;
  EXPECT_EQ(
      "graphics{"
      "item{Description=nouveau,Discrete=true,DedicatedVideoMemory=0,DedicatedSystemMemory=0,"
      "SharedSystemMemory=0},"
      "item{Description=Advanced Devices Ellesmere,Discrete=true,DedicatedVideoMemory=256,"
      "DedicatedSystemMemory=0,SharedSystemMemory=4096},"
      "item{Description=i915 (8086:5917),Discrete=false,DedicatedVideoMemory=0,DedicatedSystemMemory=0,"
      "SharedSystemMemory=0}}",
      ProbeGraphics(dir, added));
  EXPECT_TRUE(added);
}

TEST(GraphicsInfoTest, NothingReadLeavesTheElementToTheReport) {
  struct Case {
    const char* name;
    bool installed;
    bool drmFolder;
    const char* logLine;  // null: no line
  };
  const Case cases[] = {
      {"no adapter list", false, false, "GraphicsInfo::Vista_Get: problem in loading library dxgi.dll"},
      {"no drm folder", true, false, "GraphicsInfo::Vista_Get: error in reading dxgi interface function"},
      {"no card", true, true, nullptr},
  };
  for (const Case& c : cases) {
    TempBenchmarkDir dir;
    if (c.drmFolder) std::filesystem::create_directories(dir.File("root/sys/class/drm"));
    platform::SysfsGraphicsAdapters adapters(dir.File("root"));
    std::unique_ptr<platform::ScopedPlatform<platform::IGraphicsAdapters>> installed;
    if (c.installed) installed = std::make_unique<platform::ScopedPlatform<platform::IGraphicsAdapters>>(adapters);
    testing_support::CapturingLog log;
    ProbeDocument document;
    EXPECT_FALSE(sysdesc::AddGraphics(document.Additional())) << c.name;
    EXPECT_EQ("", document.Added()) << c.name;
    if (c.logLine != nullptr) {
      EXPECT_TRUE(log.Contains(c.logLine)) << c.name << "\n" << log.Dump();
      EXPECT_EQ(wxLOG_Info, log.Lines().front().level) << c.name;
    } else {
      EXPECT_TRUE(log.Lines().empty()) << c.name << "\n" << log.Dump();
    }
  }
}

TEST(GraphicsInfoTest, AccessorsOutsideTheListReadAsNothing) {
  GraphicsInfo info;
  EXPECT_FALSE(info.IsValid());
  EXPECT_EQ(0, info.GetCount());
  EXPECT_EQ("", info.GetDescription(0));
  EXPECT_EQ(0u, info.GetDedicatedVideoMemory(-1));
  EXPECT_FALSE(info.IsDiscrete(3));
}

}  // namespace
