// The library's page readers over a machine folder made of what sysfs and
// procfs may hold at their worst: bytes that are no UTF-8, control
// characters, the record separator, one huge line, a pipe where a file is
// expected. The report must stay valid XML and keep what could be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "SiwMachine.h"
#include "common/Xml2Document.h"
#include "common/XmlText.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

class SiwHostileValuesTest : public testing::Test {
 protected:
  std::string Write(const std::string& relative, const std::string& content) {
    EXPECT_TRUE(dir_.WriteFile("root/" + relative, content)) << relative;
    return dir_.File("root/" + relative);
  }

  // The report of every page below the folder, parsed back.
  bool Parse(Xml2Document& document) {
    const siw::Machine machine(dir_.File("root"));
    siw::Section hardware{"hardware",
                          {machine.SystemSummary(), machine.Motherboard(), machine.Processor(), machine.Memory(),
                           machine.Sensors(), machine.Disks(), machine.Volumes(), machine.Video(), machine.Sound(),
                           machine.Usb(), machine.Pci(), machine.Batteries()}};
    siw::Section software{"software", {machine.OperatingSystem(), machine.Locale()}};
    siw::Section network{"network", {machine.NetworkAdapters(), machine.Routes(), machine.NameServers()}};
    text_ = siw::WriteReport("SIW 1.1.20120323", {software, hardware, network});
    return document.LoadString(FromCString(text_.c_str()), true);
  }

  wxString Value(const Xml2Document& document, const char* path) const {
    return document.FindNode(wxString("/report/") + path).GetProp("Value", "(none)");
  }

  testing_support::TempBenchmarkDir dir_;
  testing_support::CapturingLog log_;
  std::string text_;
};

TEST_F(SiwHostileValuesTest, BadBytesAreReplacedAndTheReportStaysValid) {
  Write("sys/class/dmi/id/product_name", "Bench\xff\xfe 3000\x01\x1b[31m\n");
  Write("sys/class/dmi/id/sys_vendor", std::string("Con\0toso", 8));
  Write("proc/sys/kernel/hostname", "bench%%%%01\n");
  Write("etc/os-release", "PRETTY_NAME=\"Caf\xc3\xa9 Linux <1> & \\\"2\\\"\"\n");
  Write("proc/sys/kernel/osrelease", std::string(1 << 20, 'x'));
  Write("sys/class/net/eth0/address", "52:54:00:12:34:56\n");
  ASSERT_EQ(mkfifo(dir_.File("root/sys/class/net/eth0/operstate").c_str(), 0600), 0);
  Write("sys/class/net/eth0/speed", "-1\n");
  Write("sys/class/power_supply/BAT0/type", "Battery\n");
  Write("sys/class/power_supply/BAT0/energy_full", "99999999999999999999999\n");
  Write("sys/class/hwmon/hwmon0/temp1_input", "hot\n");
  Write("sys/block/sda/size", "-5\n");
  Write("sys/block/sda/device/model", "\xc0\xafmodel\n");
  // A surrogate, a non-character, beyond U+10FFFF, an overlong form: bytes
  // that look like UTF-8 but that XML refuses.
  Write("sys/class/dmi/id/board_name",
        "A\xed\xa0\x80"
        "B\xef\xbf\xbe"
        "C\xf4\x90\x80\x80"
        "D\xe0\x80\xaf"
        "E\xe2\x82\xac\n");
  Write("proc/meminfo", "MemTotal: 99999999999999999999 kB\nSwapTotal: 1024 kB\n");
  Write("proc/net/route", "Iface\tDestination\tGateway\neth0\t00000000\tZZZZ\t0003\t0\t0\t0\t00000000\n");
  Write("proc/cpuinfo", "processor : 0\nmodel name : \t\n");

  Xml2Document document;
  ASSERT_TRUE(Parse(document)) << text_;
  struct Case {
    const char* path;
    const char* value;
  } cases[] = {
      // Invalid UTF-8 becomes "?", control characters go.
      {"hardware/page[@Title='System Summary']/item[@Property='Model']", "Bench?? 3000[31m"},
      // A NUL ends nothing: the rest of the value is kept.
      {"hardware/page[@Title='System Summary']/item[@Property='Manufacturer']", "Contoso"},
      // The record separator never appears.
      {"software/page[@Title='Operating System']/item[@Property='Computer Name']", "bench%01"},
      {"software/page[@Title='Operating System']/item[@Property='Name']", "Caf\xc3\xa9 Linux <1> & \\\"2\\\""},
      {"hardware/page[@Title='Storage Devices']/item[@Property='Hard Disk']", "??model"},
      {"hardware/page[@Title='Motherboard']/item[@Property='Model']", "A???B???C????D???E\xe2\x82\xac"},
      {"hardware/page[@Title='Memory']/item[@Property='Total Swap Space']", "1 MB (1048576 bytes)"},
      {"network/page[@Title='Network Adapters']/item/item[@Property='MAC Address']", "52:54:00:12:34:56"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(document, c.path), wxString::FromUTF8(c.value)) << c.path;
  // Numbers that do not read as numbers, and the pipe, are left out.
  const char* absent[] = {
      "hardware/page[@Title='Memory']/item[@Property='Total Physical Memory']",
      "hardware/page[@Title='Storage Devices']/item/item[@Property='Size']",
      "hardware/page[@Title='Batteries']/item/item[@Property='Full Capacity']",
      "hardware/page[@Title='Sensors']/item",
      "network/page[@Title='Network Adapters']/item/item[@Property='State']",
      "network/page[@Title='Network Adapters']/item/item[@Property='Speed']",
      "network/page[@Title='Routes']/item",
  };
  for (const char* path : absent) EXPECT_EQ(Value(document, path), "(none)") << path;
  // The huge line is cut, so one file cannot swell the description.
  EXPECT_LE(Value(document, "software/page[@Title='Operating System']/item[@Property='Kernel']").size(), 1024u);
  EXPECT_EQ(text_.find("%%"), std::string::npos);
}

TEST_F(SiwHostileValuesTest, AnEmptyMachineFolderGivesEmptyPages) {
  Write("nothing", "");
  Xml2Document document;
  ASSERT_TRUE(Parse(document)) << text_;
  EXPECT_EQ(document.SelectDocumentNodes("/report/*/page").size(), 17u);
  // Only the running kernel's architecture, which no folder holds.
  const Xml2NodeArray items = document.SelectDocumentNodes("/report/*/page/item");
  ASSERT_EQ(items.size(), 1u) << text_;
  EXPECT_EQ(items[0].GetProp("Property"), "Architecture");
}

// A virtual machine without a kernel display driver: the display
// controller on the PCI bus still names the adapter.
TEST_F(SiwHostileValuesTest, WithoutDisplayDriverTheDisplayControllerIsTheAdapter) {
  Write("sys/bus/pci/devices/0000:00:01.0/class", "0x030000\n");
  Write("sys/bus/pci/devices/0000:00:01.0/vendor", "0x1234\n");
  Write("sys/bus/pci/devices/0000:00:01.0/device", "0x1111\n");
  Write("sys/bus/pci/devices/0000:00:02.0/class", "0x020000\n");
  Write("sys/bus/pci/devices/0000:00:02.0/vendor", "0x1af4\n");
  Write("sys/bus/pci/devices/0000:00:02.0/device", "0x1041\n");
  Write("fixture/screen", "1024 768 :3.0\n");
  Xml2Document document;
  ASSERT_TRUE(Parse(document)) << text_;
  EXPECT_EQ(Value(document, "hardware/page[@Title='Video']/item[@Property='Video Adapter']"), "(1234:1111)");
  EXPECT_EQ(
      document.SelectDocumentNodes("/report/hardware/page[@Title='Video']/item[@Property='Video Adapter']").size(), 1u);
  EXPECT_EQ(Value(document, "hardware/page[@Title='Video']/item/item[@Property='Current Resolution']"), "1024 x 768");
}

}  // namespace
