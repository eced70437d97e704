/*
 * Tests the WMI wrapper and HardDiskInfo over whichever IManagementQuery is installed with
 * ScopedPlatform: either a ScriptedQuery mapping query text to objects, or a SysfsManagementQuery
 * over a fake system root. The WMI tests cover a missing service, a refused query and where
 * GetProperty resumes reading; the HardDiskInfo tests cover collection order, out-of-range indexes
 * and the empty cases. CapturingLog holds the messages the tests check.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/IManagementQuery.h"
#include "platform/Platform.h"
#include "platform/SysfsManagementQuery.h"
#include "sysdesc/HardDiskInfo.h"
#include "sysdesc/WMI.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/FakeSystemRoot.h"

namespace {

using platform::ManagementObject;

// Answers every query with the objects set for it, or refuses it.
class ScriptedQuery : public platform::IManagementQuery {
 public:
  // Clears the output first, so a refused query leaves no objects; a query must match a key's text
  // exactly.
  bool ExecQuery(const wxString& query, std::vector<ManagementObject>& objects) override {
    objects.clear();
    auto found = answers_.find(query);
    if (found == answers_.end()) return false;
    objects = found->second;
    return true;
  }
  std::map<wxString, std::vector<ManagementObject>> answers_;
};

ManagementObject Object(std::initializer_list<std::pair<const char*, const char*>> properties) {
  ManagementObject object;
  for (const auto& [name, value] : properties) object.Set(name, value);
  return object;
}

class WMITest : public testing::Test {
 protected:
  testing_support::CapturingLog log_;
  ScriptedQuery query_;
};

// With no service installed, the wrapper is invalid, every query fails and every property is
// empty, yet nothing is logged above info level.
TEST_F(WMITest, WithoutAServiceEveryQueryFailsAndEveryPropertyIsEmpty) {
  WMI wmi;
  EXPECT_FALSE(wmi.IsValid());
  EXPECT_TRUE(log_.Contains("Cannot connect to WMI server: -2147217407")) << log_.Dump();
  EXPECT_FALSE(wmi.ExecQuery("SELECT * FROM Win32_Volume"));
  EXPECT_TRUE(log_.Contains("WMI not initialized: location is NULL")) << log_.Dump();
  EXPECT_EQ(wmi.GetProperty("Label"), "");
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.level, wxLOG_Info) << line.text;
}

TEST_F(WMITest, RefusedQueryIsLoggedWithItsCodeAndLeavesNoObjects) {
  query_.answers_["SELECT * FROM Win32_Volume"] = {Object({{"Label", "DATA"}})};
  // The guard is created after the answers are set and before WMI is constructed, so the wrapper
  // finds the service when it starts.
  platform::ScopedPlatform<platform::IManagementQuery> guard(query_);
  WMI wmi;
  ASSERT_TRUE(wmi.IsValid());
  ASSERT_TRUE(wmi.ExecQuery("SELECT * FROM Win32_Volume"));
  EXPECT_TRUE(log_.Contains("Executing WMI Query: SELECT * FROM Win32_Volume")) << log_.Dump();
  EXPECT_TRUE(log_.Contains("Done executing WMI Query")) << log_.Dump();
  EXPECT_FALSE(wmi.ExecQuery("SELECT * FROM Win32_Nothing"));
  EXPECT_TRUE(log_.Contains("Failed to execute WMI Query: SELECT * FROM Win32_Nothing: -2147217407")) << log_.Dump();
  // After the refused query, Label is empty even though the earlier query held "DATA": a failed
  // query drops the old objects.
  EXPECT_EQ(wmi.GetProperty("Label"), "");
}

// With query two, Label skips the first object's empty value and finds "BACKUP" in the second,
// which rewinds to the first object. FileSystem finds nothing and leaves the position at the end,
// so Name then also gives "" until a new query resets the position.
TEST_F(WMITest, PropertiesAreReadFromWhereTheLastReadStopped) {
  query_.answers_["one"] = {Object({{"Label", "DATA"}, {"Name", "/media/data"}})};
  query_.answers_["two"] = {Object({{"Label", ""}, {"Name", "/"}}), Object({{"Label", "BACKUP"}})};
  platform::ScopedPlatform<platform::IManagementQuery> guard(query_);
  WMI wmi;

  ASSERT_TRUE(wmi.ExecQuery("one"));
  EXPECT_EQ(wmi.GetProperty("Label"), "DATA");
  EXPECT_EQ(wmi.GetProperty("Name"), "/media/data") << "a found value rewinds to the first object";

  ASSERT_TRUE(wmi.ExecQuery("two"));
  EXPECT_EQ(wmi.GetProperty("Label"), "BACKUP") << "the first non-empty value wins";
  EXPECT_EQ(wmi.GetProperty("FileSystem"), "");
  EXPECT_EQ(wmi.GetProperty("Name"), "") << "a miss leaves the objects at their end";
  ASSERT_TRUE(wmi.ExecQuery("two"));
  EXPECT_EQ(wmi.GetProperty("Name"), "/") << "a new query starts afresh";
}

class HardDiskInfoTest : public testing::Test {
 protected:
  // Each disk gets a size file and a device folder; the model file is written only when a model is
  // given.
  void AddDisk(const std::string& name, const char* model) {
    ASSERT_TRUE(root_.Write("sys/block/" + name + "/size", "2048\n"));
    std::filesystem::create_directories(root_.Path() + "/sys/block/" + name + "/device");
    if (model != nullptr) {
      ASSERT_TRUE(root_.Write("sys/block/" + name + "/device/model", model));
    }
  }

  testing_support::TempBenchmarkDir dir_;
  testing_support::CapturingLog log_;
  testing_support::FakeSystemRoot root_{dir_};
};

// The disks are added as sda then nvme0n1 but come back as nvme0n1 first. A missing model file
// gives an empty model, the trailing newline of a model is dropped, and indexes 2 and -1 give
// empty strings.
TEST_F(HardDiskInfoTest, CollectsTheDisksOfTheQueryInItsOrder) {
  AddDisk("sda", "ST1000DM010\n");
  AddDisk("nvme0n1", nullptr);
  platform::SysfsManagementQuery query(root_.Path(), {});
  platform::ScopedPlatform<platform::IManagementQuery> guard(query);

  HardDiskInfo disks;
  disks.Collect();
  ASSERT_TRUE(disks.IsFound());
  ASSERT_EQ(disks.GetDiskCount(), 2);
  struct Row {
    int index;
    const char* pnp;
    const char* name;
    const char* diskIndex;
    const char* model;
  } rows[] = {
      {0, "BLOCK\\nvme0n1", "/dev/nvme0n1", "0", ""},
      {1, "BLOCK\\sda", "/dev/sda", "1", "ST1000DM010"},
      {2, "", "", "", ""},
      {-1, "", "", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(disks.GetPNPDeviceID(row.index), row.pnp) << row.index;
    EXPECT_EQ(disks.GetName(row.index), row.name) << row.index;
    EXPECT_EQ(disks.GetIndex(row.index), row.diskIndex) << row.index;
    EXPECT_EQ(disks.GetModel(row.index), row.model) << row.index;
  }
}

// The first block runs with no service installed at all; the second installs a query over a root
// with no sys/block folder, so the query fails and its failure is logged.
TEST_F(HardDiskInfoTest, NothingFoundWithoutAServiceOrWhenTheQueryFails) {
  {
    HardDiskInfo disks;
    disks.Collect();
    EXPECT_FALSE(disks.IsFound()) << "no service";
    EXPECT_EQ(disks.GetDiskCount(), 0);
  }
  // The fake root has no sys/block folder.
  platform::SysfsManagementQuery query(root_.Path(), {});
  platform::ScopedPlatform<platform::IManagementQuery> guard(query);
  HardDiskInfo disks;
  disks.Collect();
  EXPECT_FALSE(disks.IsFound()) << "failed query";
  EXPECT_EQ(disks.GetDiskCount(), 0);
  EXPECT_TRUE(log_.Contains("Failed to execute WMI Query: SELECT * from Win32_DiskDrive")) << log_.Dump();
}

}  // namespace
