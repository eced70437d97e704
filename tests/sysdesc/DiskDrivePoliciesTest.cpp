/*
 * Checks how the disk drive policies probe describes each disk. Its inputs are a fake registry
 * below the Enum key, and block device files read through a RegistryStore based in a temporary
 * folder. The expected texts show that a present key without values gives Default. A disk without
 * a key gets an element with no settings, and the disks after it are still described.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/RegistryStore.h"
#include "platform/fake/FakeRegistry.h"
#include "sysdesc/SystemProbes.h"
#include "tests/support/TempBenchmarkDir.h"
#include "tests/sysdesc/ProbeDocument.h"

namespace {

const wxString kEnum = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\";

sysdesc::DiskDriveEntry Disk(const char* name, const char* index, const char* model, const char* id) {
  return {name, index, model, id};
}

TEST(DiskDrivePoliciesTest, ADiskUnknownToTheDeviceDatabaseHasNoSettingsAndTheNextAreStillDescribed) {
  platform::FakeRegistry registry;
  platform::ScopedPlatform<platform::IRegistry> installed(registry);
  // In the expected text, 1 reads as Enabled and 0 as Disabled.
  registry.SetNumber(kEnum + "IDE\\DISK0\\Device Parameters\\Disk", "UserWriteCacheSetting", 1);
  registry.SetNumber(kEnum + "IDE\\DISK0\\Device Parameters\\Disk", "CacheIsPowerProtected", 0);
  // DISK1 and DISK3 exist without values, giving Default for both settings; DISK2 is never added,
  // so its element has no settings.
  registry.AddKey(kEnum + "IDE\\DISK1");
  registry.AddKey(kEnum + "IDE\\DISK3");
  testing_support::ProbeDocument document;
  // The entry named "skipped" does not appear in the expected text, and the model's "&" comes back
  // as written.
  sysdesc::AddDiskDrivePolicies(document.Additional(),
                                {Disk("\\\\.\\PHYSICALDRIVE0", "0", "Fast & Big", "IDE\\DISK0"),
                                 Disk("skipped", "9", "", ""),
                                 Disk("\\\\.\\PHYSICALDRIVE1", "1", "", "IDE\\DISK1"),
                                 Disk("\\\\.\\PHYSICALDRIVE2", "2", "Gone", "IDE\\DISK2"),
                                 Disk("\\\\.\\PHYSICALDRIVE3", "3", "Still described", "IDE\\DISK3")});
  EXPECT_EQ(
      "DiskDrivePolicies{"
      "Disk[Name=\\\\.\\PHYSICALDRIVE0,Index=0,Model=Fast & Big]{UserWriteCacheSetting=Enabled,"
      "CacheIsPowerProtected=Disabled},"
      "Disk[Name=\\\\.\\PHYSICALDRIVE1,Index=1,Model=]{UserWriteCacheSetting=Default,CacheIsPowerProtected=Default},"
      "Disk[Name=\\\\.\\PHYSICALDRIVE2,Index=2,Model=Gone],"
      "Disk[Name=\\\\.\\PHYSICALDRIVE3,Index=3,Model=Still described]{UserWriteCacheSetting=Default,"
      "CacheIsPowerProtected=Default}}",
      document.Added());
}

TEST(DiskDrivePoliciesTest, NoDisksGiveAnEmptyElement) {
  platform::FakeRegistry registry;
  platform::ScopedPlatform<platform::IRegistry> installed(registry);
  testing_support::ProbeDocument document;
  sysdesc::AddDiskDrivePolicies(document.Additional(), {});
  // With no disks the element is added bare, with neither attributes nor children.
  EXPECT_EQ("DiskDrivePolicies", document.Added());
}

TEST(DiskDrivePoliciesTest, ReadsTheWriteCacheOfTheBlockDevices) {
  testing_support::TempBenchmarkDir dir;
  ASSERT_TRUE(dir.WriteFile("root/sys/block/sda/queue/write_cache", "write back\n"));
  ASSERT_TRUE(dir.WriteFile("root/sys/block/sdb/queue/write_cache", "write through\n"));
  // nvme0n1 has a device folder but no write_cache file, which gives Default; sdz has no folder at
  // all and gets no settings.
  ASSERT_TRUE(dir.WriteFile("root/sys/block/nvme0n1/size", "0\n"));
  // The store is based in the folder's "root", so the block device files written above are what it
  // reads.
  platform::RegistryStore registry(dir.File("root"), dir.File("registry"));
  platform::ScopedPlatform<platform::IRegistry> installed(registry);
  testing_support::ProbeDocument document;
  // Each id "BLOCK\name" leads to root/sys/block/name: "write back" reads as Enabled and "write
  // through" as Disabled, while CacheIsPowerProtected stays Default.
  sysdesc::AddDiskDrivePolicies(document.Additional(), {Disk("/dev/sda", "0", "A", "BLOCK\\sda"),
                                                        Disk("/dev/sdb", "1", "B", "BLOCK\\sdb"),
                                                        Disk("/dev/nvme0n1", "2", "C", "BLOCK\\nvme0n1"),
                                                        Disk("/dev/sdz", "3", "D", "BLOCK\\sdz")});
  EXPECT_EQ(
      "DiskDrivePolicies{"
      "Disk[Name=/dev/sda,Index=0,Model=A]{UserWriteCacheSetting=Enabled,CacheIsPowerProtected=Default},"
      "Disk[Name=/dev/sdb,Index=1,Model=B]{UserWriteCacheSetting=Disabled,CacheIsPowerProtected=Default},"
      "Disk[Name=/dev/nvme0n1,Index=2,Model=C]{UserWriteCacheSetting=Default,CacheIsPowerProtected=Default},"
      "Disk[Name=/dev/sdz,Index=3,Model=D]}",
      document.Added());
}

}  // namespace
