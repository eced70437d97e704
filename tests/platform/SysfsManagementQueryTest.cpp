/*
 * Runs the sysfs-backed query service over a fake system root and checks the query text for
 * volumes, network adapters, adapter configurations and disk drives against the fake sys, proc and
 * dev trees. Each Run builds a fresh service on that root, so files written before a Run are what
 * it sees. Run also compares ExecQuery's success with what the case expects. The disk-drive
 * fixture adds block devices to the same root. Unknown classes, malformed text and missing source
 * folders must fail.
 */
#include <gtest/gtest.h>

#include "platform/SysfsManagementQuery.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/FakeSystemRoot.h"

namespace {

using platform::ManagementObject;
using platform::SysfsManagementQuery;
using testing_support::FakeSystemRoot;

class SysfsManagementQueryTest : public testing::Test {
 protected:
  // The service is built anew for each query. The address callback reads addresses_ only when
  // called, so entries set before Run are seen.
  std::vector<ManagementObject> Run(const wxString& query, bool expectRead = true) {
    SysfsManagementQuery service(root_.Path(), [this] { return addresses_; });
    std::vector<ManagementObject> objects;
    EXPECT_EQ(service.ExecQuery(query, objects), expectRead) << query;
    return objects;
  }

  // Members are built in declaration order and root_ is built from dir_, so dir_ must stay
  // declared first.
  testing_support::TempBenchmarkDir dir_;
  testing_support::CapturingLog log_;
  FakeSystemRoot root_{dir_};
  platform::InterfaceAddresses addresses_;
};

TEST_F(SysfsManagementQueryTest, VolumesByLabelWithTheirMountPoints) {
  // This label is stored with an escaped space, and the lookup below must match it by the label
  // with a plain space.
  root_.AddLabel("DATA", "sdb1");
  root_.AddLabel("Bob's\\x20disc", "sr0");
  root_.AddLabel("Sch\xC3\xBCler", "sdc1");
  root_.AddLabel("ROOT", "dm-0");
  // The mount point is written with an octal-escaped space; the expected Name reads it back as a
  // plain space.
  root_.AddMount("/dev/sdb1", "/media/data\\040disk", "ext4");
  root_.AddMount("/dev/mapper/vg-root", "/", "ext4");
  ASSERT_TRUE(root_.Write("dev/mapper/.keep", ""));
  // The root is mounted through a mapper name; this link to dm-0 is what ties the ROOT label, on
  // dm-0, to that mount.
  std::filesystem::create_symlink("../dm-0", root_.Path() + "/dev/mapper/vg-root");
  root_.AddMount("/dev/sda1", "/boot", "vfat");
  root_.AddMount("proc", "/proc", "proc");

  // Lookup ignores letter case, so data finds DATA. A volume with no mount gets its device path as
  // Name and an empty FileSystem.
  struct Case {
    const char* label;
    const char* device;
    const char* name;
    const char* fileSystem;
  } cases[] = {
      {"DATA", "/dev/sdb1", "/media/data disk", "ext4"},
      {"data", "/dev/sdb1", "/media/data disk", "ext4"},
      {"Bob's disc", "/dev/sr0", "/dev/sr0", ""},
      {"Sch\xC3\xBCler", "/dev/sdc1", "/dev/sdc1", ""},
      {"ROOT", "/dev/dm-0", "/", "ext4"},
  };
  for (const Case& c : cases) {
    const wxString label = wxString::FromUTF8(c.label);
    // Labels go through QuoteQueryText, because a bare apostrophe inside the quotes makes the text
    // no query, as the failing case further down shows.
    auto objects = Run("SELECT * FROM Win32_Volume WHERE Label=" + platform::QuoteQueryText(label));
    ASSERT_EQ(objects.size(), 1u) << c.label;
    EXPECT_EQ(objects[0].GetPropertyText("DeviceID"), c.device) << c.label;
    EXPECT_EQ(objects[0].GetPropertyText("Name"), wxString::FromUTF8(c.name)) << c.label;
    EXPECT_EQ(objects[0].GetPropertyText("FileSystem"), c.fileSystem) << c.label;
  }
  EXPECT_TRUE(Run("SELECT * FROM Win32_Volume WHERE Label='MISSING'").empty());
  // Four labelled volumes and the one unlabelled mounted device; "proc" is
  // no device.
  auto all = Run("SELECT * FROM Win32_Volume");
  ASSERT_EQ(all.size(), 5u);
  // The unlabelled volume is expected last, after every labelled one, with an empty Label.
  EXPECT_EQ(all[4].GetPropertyText("DeviceID"), "/dev/sda1");
  EXPECT_EQ(all[4].GetPropertyText("Label"), "");
}

TEST_F(SysfsManagementQueryTest, AdaptersAndTheirConfiguration) {
  root_.AddInterface("wlan0", "0x1003", "up");
  root_.AddInterface("wlan1", "0x1003", "down", "0");
  root_.AddInterface("wlan2", "0x1002", "down", "0");
  root_.AddInterface("wlan3", "0x1003", "dormant", "1");
  root_.AddInterface("eth0", "0x1003", "unknown", "1");
  // Default routes, the less preferred one first; a subnet route; a default
  // route that is down.
  root_.AddRoute("wlan0", "00000000", "FE01A8C0", "0003", "600", "00000000");
  // This route is added second but its gateway is expected first below, so gateways come out by
  // preference, not by file order.
  root_.AddRoute("wlan0", "00000000", "0101A8C0", "0003", "100", "00000000");
  root_.AddRoute("wlan0", "0001A8C0", "00000000", "0001", "600", "00FFFFFF");
  root_.AddRoute("eth0", "00000000", "0100000A", "0002", "0", "00000000");
  addresses_["wlan0"] = {"192.168.1.20", "fe80::1"};

  // wlan1 and wlan2 differ only in their type field, yet get status 7 and enabled versus 0 and
  // disabled. eth0's unknown state reports the same status as wlan0's up.
  struct Case {
    const char* name;
    const char* status;
    const char* enabled;
  } cases[] = {
      {"wlan0", "2", "true"}, {"wlan1", "7", "true"}, {"wlan2", "0", "false"},
      {"wlan3", "8", "true"}, {"eth0", "2", "true"},
  };
  for (const Case& c : cases) {
    auto adapters = Run(wxString("SELECT * FROM Win32_NetWorkAdapter WHERE NetConnectionID='") + c.name + "'");
    ASSERT_EQ(adapters.size(), 1u) << c.name;
    EXPECT_EQ(adapters[0].GetPropertyText("NetConnectionStatus"), c.status) << c.name;
    EXPECT_EQ(adapters[0].GetPropertyText("NetEnabled"), c.enabled) << c.name;
  }

  auto wlan0 = Run("SELECT * FROM Win32_NetworkAdapterConfiguration WHERE SettingID='wlan0'");
  ASSERT_EQ(wlan0.size(), 1u);
  EXPECT_EQ(wlan0[0].GetList("DefaultIPGateway"), (std::vector<wxString>{"192.168.1.1", "192.168.1.254"}));
  // IPAddress lists the callback's addresses in the order the map held them.
  EXPECT_EQ(wlan0[0].GetList("IPAddress"), (std::vector<wxString>{"192.168.1.20", "fe80::1"}));
  EXPECT_EQ(wlan0[0].GetPropertyText("IPEnabled"), "true");
  auto eth0 = Run("SELECT * FROM Win32_NetworkAdapterConfiguration WHERE SettingID='eth0'");
  ASSERT_EQ(eth0.size(), 1u);
  EXPECT_TRUE(eth0[0].GetList("DefaultIPGateway").empty()) << "a route that is not up is no gateway";
  EXPECT_EQ(eth0[0].GetPropertyText("IPAddress"), "");
}

TEST_F(SysfsManagementQueryTest, QueriesItCannotAnswerFail) {
  struct Case {
    const char* query;
    const char* logged;
  } cases[] = {
      {"SELECT * FROM Win32_Processor", "SysfsManagementQuery::ExecQuery: unknown class Win32_Processor"},
      {"SELECT * FROM Win32_Volume WHERE Label='Bob's'", "SysfsManagementQuery::ExecQuery: not a query"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    EXPECT_TRUE(Run(c.query, false).empty()) << c.query;
    EXPECT_TRUE(log_.Contains(c.logged)) << log_.Dump();
  }
  // Without the mounts file, or without the net class folder, the query fails rather than
  // returning an empty list.
  std::filesystem::remove(root_.Path() + "/proc/mounts");
  EXPECT_TRUE(Run("SELECT * FROM Win32_Volume", false).empty());
  std::filesystem::remove_all(root_.Path() + "/sys/class/net");
  EXPECT_TRUE(Run("SELECT * FROM Win32_NetworkAdapter", false).empty());
}

}  // namespace

namespace {

// Adds whole-disk entries to the same fake root to check disk-drive queries.
class SysfsDiskDriveTest : public SysfsManagementQueryTest {
 protected:
  // A disk of sys/block; `model` null for a device without one.
  void AddBlock(const std::string& name, bool hasDevice, const char* model = nullptr, const char* type = nullptr) {
    // Every entry gets a size file, so the cases differ only in device folder, model and type.
    ASSERT_TRUE(root_.Write("sys/block/" + name + "/size", "2048\n"));
    if (hasDevice) std::filesystem::create_directories(root_.Path() + "/sys/block/" + name + "/device");
    if (model != nullptr) {
      ASSERT_TRUE(root_.Write("sys/block/" + name + "/device/model", model));
    }
    if (type != nullptr) {
      ASSERT_TRUE(root_.Write("sys/block/" + name + "/device/type", type));
    }
  }
};

TEST_F(SysfsDiskDriveTest, WholeDisksWithADeviceInNameOrder) {
  AddBlock("sdb", true, "Samsung SSD 870   \n", "0\n");
  AddBlock("loop0", false);
  AddBlock("dm-0", false);
  AddBlock("nvme0n1", true, "WDC PC SN730\n");
  AddBlock("sr0", true, "DVD-RW\n", "5\n");
  AddBlock("sr1", true, "BD-ROM\n");
  AddBlock("fd0", true);
  AddBlock("vda", true);

  // Only nvme0n1, sdb and vda are expected; entries without a device folder, and the sr and fd
  // ones, are left out. Index counts the kept disks in name order. Model is trimmed of trailing
  // spaces and newline and reads empty when missing. The lowercase from is accepted.
  auto disks = Run("SELECT * from Win32_DiskDrive");
  struct Row {
    const char* pnp;
    const char* name;
    const char* index;
    const char* model;
  } expected[] = {
      {"BLOCK\\nvme0n1", "/dev/nvme0n1", "0", "WDC PC SN730"},
      {"BLOCK\\sdb", "/dev/sdb", "1", "Samsung SSD 870"},
      {"BLOCK\\vda", "/dev/vda", "2", ""},
  };
  ASSERT_EQ(disks.size(), std::size(expected));
  for (size_t i = 0; i < disks.size(); ++i) {
    EXPECT_EQ(disks[i].GetPropertyText("PNPDeviceID"), expected[i].pnp) << expected[i].name;
    EXPECT_EQ(disks[i].GetPropertyText("Name"), expected[i].name) << expected[i].name;
    EXPECT_EQ(disks[i].GetPropertyText("Index"), expected[i].index) << expected[i].name;
    EXPECT_EQ(disks[i].GetPropertyText("Model"), expected[i].model) << expected[i].name;
  }
}

TEST_F(SysfsDiskDriveTest, NoBlockFolderIsAFailedQuery) {
  // With no block folder the query fails; with an empty one it succeeds with no disks.
  EXPECT_TRUE(Run("SELECT * FROM Win32_DiskDrive", false).empty());
  std::filesystem::create_directories(root_.Path() + "/sys/block");
  EXPECT_TRUE(Run("SELECT * FROM Win32_DiskDrive").empty());
}

}  // namespace
