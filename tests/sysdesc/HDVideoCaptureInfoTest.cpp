#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/SysfsTunerDevices.h"
#include "sysdesc/HDVideoCaptureInfo.h"
#include "sysdesc/SystemProbes.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

using testing_support::ProbeDocument;
using testing_support::TempBenchmarkDir;

// A class entry linked to its hardware device under sys/devices, as sysfs
// lays them out.
void AddClassEntry(const TempBenchmarkDir& dir, const std::string& className, const std::string& entry,
                   const std::string& device) {
  const std::string folder = dir.File("root/sys/class/" + className + "/" + entry);
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(dir.File("root/sys/devices/" + device));
  std::filesystem::create_symlink("../../../devices/" + device, folder + "/device");
}

TEST(HDVideoCaptureInfoTest, NamesEveryTunerByItsBoardOrProduct) {
  TempBenchmarkDir dir;
  // A hybrid card: its analog side names the board.
  AddClassEntry(dir, "dvb", "dvb0.frontend0", "pci0/0000:03:00.0");
  AddClassEntry(dir, "dvb", "dvb0.demux0", "pci0/0000:03:00.0");
  AddClassEntry(dir, "video4linux", "video0", "pci0/0000:03:00.0");
  ASSERT_TRUE(dir.WriteFile("root/sys/class/video4linux/video0/name", "Hybrid TV Card\n"));
  // A USB stick: the product text sits on the USB device above the interface.
  AddClassEntry(dir, "dvb", "dvb10.frontend0", "pci0/usb1/1-1/1-1:1.0");
  ASSERT_TRUE(dir.WriteFile("root/sys/devices/pci0/usb1/1-1/product", "Pocket Stick ü\n"));
  // A webcam is no tuner.
  AddClassEntry(dir, "video4linux", "video1", "pci0/usb1/1-2/1-2:1.0");
  ASSERT_TRUE(dir.WriteFile("root/sys/class/video4linux/video1/name", "Webcam\n"));
  // Nothing names this one.
  AddClassEntry(dir, "dvb", "dvb2.frontend1", "pci0/0000:04:00.0");

  platform::SysfsTunerDevices tuners(dir.File("root"));
  platform::ScopedPlatform<platform::ITunerDevices> installed(tuners);
  ProbeDocument document;
  sysdesc::AddHDVideoCapture(document.Additional());
  EXPECT_EQ(
      "HDVideoCapture{item{Name=Hybrid TV Card},item{Name=UnspecifiedName},item{Name=Pocket Stick ü}}",
      document.Added());
}

TEST(HDVideoCaptureInfoTest, NoTunerGivesAnEmptyElementAndOneVerboseLine) {
  struct Case {
    const char* name;
    bool installed;
    bool dvbFolder;
    const char* logLine;
  };
  const Case cases[] = {
      {"no tuner list", false, false, "HDVideoCaptureInfo::Get: failed to create instance"},
      {"no dvb folder", true, false, "HDVideoCaptureInfo::Get: failed to create class enumerator for BDA_NETWORK_TUNER"},
      {"adapter without frontend", true, true,
       "HDVideoCaptureInfo::Get: failed to create class enumerator for BDA_NETWORK_TUNER"},
  };
  for (const Case& c : cases) {
    TempBenchmarkDir dir;
    if (c.dvbFolder) AddClassEntry(dir, "dvb", "dvb0.demux0", "pci0/0000:03:00.0");
    platform::SysfsTunerDevices tuners(dir.File("root"));
    std::unique_ptr<platform::ScopedPlatform<platform::ITunerDevices>> installed;
    if (c.installed) installed = std::make_unique<platform::ScopedPlatform<platform::ITunerDevices>>(tuners);
    testing_support::CapturingLog log;
    ProbeDocument document;
    sysdesc::AddHDVideoCapture(document.Additional());
    EXPECT_EQ("HDVideoCapture", document.Added()) << c.name;
    ASSERT_EQ(1u, log.Lines().size()) << c.name << "\n" << log.Dump();
    EXPECT_EQ(c.logLine, log.Lines().front().text) << c.name;
    EXPECT_EQ(wxLOG_Info, log.Lines().front().level) << c.name;
  }
}

TEST(HDVideoCaptureInfoTest, NameOutsideTheListReadsEmpty) {
  HDVideoCaptureInfo info;
  EXPECT_EQ(0, info.GetCount());
  EXPECT_EQ("", info.GetName(0));
  EXPECT_EQ("", info.GetName(-1));
}

}  // namespace
