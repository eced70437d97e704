/*
 * Checks RegistryStore, which answers registry-style reads from a text file of bracketed key
 * headers and typed value lines, and answers some keys from files under a machine root folder
 * instead. Key paths compare without case and ignore a trailing backslash. A value is read only as
 * its own type, and the later of two equal names wins. A key exists when it, or any key below it,
 * has a header. Block-device write cache settings and the keyboard layout come from the root
 * folder only, never from the store file.
 */
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RegistryStore.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::TempBenchmarkDir;

const char* kStore =
    "; written by hand\n"
    "[HKEY_CURRENT_USER\\Software\\Test]\n"
    "\"Number\"=dword:0002001f\n"
    "\"Text\"=\"say \\\"hi\\\" C:\\\\dir ü\"\n"
    "\"Bytes\"=hex:9e,3E, 07 ,80\n"
    "\"Empty\"=hex:\n"
    "\"BadNumber\"=dword:123456789\n"
    "\"BadBytes\"=hex:9,3e\n"
    "\"Unquoted\"=text\n"
    "\"Twice\"=dword:00000001\n"
    "\"Twice\"=dword:00000002\n"
    "[HKEY_CURRENT_USER\\Software\\Test\\Child A]\n"
    "[hkey_current_user\\software\\test\\Child B\\Deeper]\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\n"
    "\"Number\"=dword:00000007\n";

const wxString kTest = "HKEY_CURRENT_USER\\Software\\Test";

class RegistryStoreTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.WriteFile("registry", kStore)); }
  // Root folder first, store file second; the root folder need not exist for keys that come from
  // the store file.
  platform::RegistryStore Store() const { return platform::RegistryStore(dir_.File("root"), dir_.File("registry")); }

  TempBenchmarkDir dir_;
};

TEST_F(RegistryStoreTest, ReadsStoredValuesOfTheirOwnTypeOnly) {
  platform::RegistryStore store(dir_.File("root"), dir_.File("registry"));
  uint32_t number = 0;
  EXPECT_TRUE(store.ReadNumber(kTest, "number", number));
  // Value names also compare without case, so number finds Number.
  EXPECT_EQ(0x2001Fu, number);
  EXPECT_TRUE(store.ReadNumber("hkey_current_user\\software\\test\\", "Twice", number));
  EXPECT_EQ(2u, number) << "the later line holds";
  wxString text;
  EXPECT_TRUE(store.ReadText(kTest, "Text", text));
  EXPECT_EQ(wxString::FromUTF8("say \"hi\" C:\\dir ü"), text);
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(store.ReadBytes(kTest, "Bytes", bytes));
  EXPECT_EQ((std::vector<unsigned char>{0x9E, 0x3E, 0x07, 0x80}), bytes);
  EXPECT_TRUE(store.ReadBytes(kTest, "Empty", bytes));
  EXPECT_TRUE(bytes.empty());

  struct Missing {
    const char* name;
    bool read;
  };
  // Each read runs as the array is built. Software has no values of its own, because Number lives
  // only under Test and Other.
  const Missing missing[] = {
      {"number read as text", store.ReadText(kTest, "Number", text)},
      {"text read as number", store.ReadNumber(kTest, "Text", number)},
      {"bytes read as number", store.ReadNumber(kTest, "Bytes", number)},
      {"number beyond 32 bits", store.ReadNumber(kTest, "BadNumber", number)},
      {"byte of one digit", store.ReadBytes(kTest, "BadBytes", bytes)},
      {"unquoted text", store.ReadText(kTest, "Unquoted", text)},
      {"value of another key", store.ReadNumber("HKEY_CURRENT_USER\\Software", "Number", number)},
      {"missing key", store.ReadNumber("HKEY_CURRENT_USER\\Nowhere", "Number", number)},
  };
  for (const Missing& m : missing) EXPECT_FALSE(m.read) << m.name;
}

TEST_F(RegistryStoreTest, KeysExistWithTheirParentsAndListTheirChildrenOnce) {
  platform::RegistryStore store = Store();
  EXPECT_TRUE(store.KeyExists("HKEY_CURRENT_USER\\Software"));
  EXPECT_TRUE(store.KeyExists("hkey_current_user\\SOFTWARE\\test\\child b"));
  EXPECT_FALSE(store.KeyExists("HKEY_CURRENT_USER\\Software\\Tes"));
  std::vector<wxString> names;
  ASSERT_TRUE(store.ListSubkeys(kTest, names));
  // Names come in file order rather than sorted, and Child B appears once even though only its
  // Deeper child names it.
  EXPECT_EQ((std::vector<wxString>{"Child A", "Child B"}), names);
  ASSERT_TRUE(store.ListSubkeys("HKEY_CURRENT_USER\\Software", names));
  EXPECT_EQ((std::vector<wxString>{"Test", "Other"}), names);
  EXPECT_FALSE(store.ListSubkeys("HKEY_CURRENT_USER\\Nowhere", names));
  // A failed listing leaves names empty.
  EXPECT_TRUE(names.empty());
}

TEST_F(RegistryStoreTest, MissingStoreFileHoldsNoKey) {
  // A missing store file acts as an empty store.
  platform::RegistryStore store(dir_.File("root"), dir_.File("no-such-file"));
  uint32_t number = 0;
  EXPECT_FALSE(store.ReadNumber(kTest, "Number", number));
  EXPECT_FALSE(store.KeyExists(kTest));
}

TEST_F(RegistryStoreTest, BlockDevicesAnswerFromTheMachineOnly) {
  ASSERT_TRUE(dir_.WriteFile("root/sys/block/sda/queue/write_cache", "write back\n"));
  ASSERT_TRUE(dir_.WriteFile("root/sys/block/sdb/queue/write_cache", "write through\n"));
  ASSERT_TRUE(dir_.WriteFile("root/sys/block/sdc/queue/write_cache", "something else\n"));
  ASSERT_TRUE(dir_.WriteFile("root/sys/passwd", "not a device\n"));
  // The store cannot stand in for the machine's own answer.
  ASSERT_TRUE(dir_.WriteFile("registry",
                             "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\BLOCK\\sdz\\Device Parameters\\Disk]\n"
                             "\"UserWriteCacheSetting\"=dword:00000001\n"));
  platform::RegistryStore store = Store();
  const wxString enumKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\BLOCK\\";
  struct Case {
    const char* device;
    bool exists;
    int setting;  // -1: cannot be read
  };
  // write back reads as 1, write through as 0, and any other text cannot be read. sdz lives only
  // in the store file. Neither .. nor sda/.. may step outside sys/block to where root/sys/passwd
  // lies.
  const Case cases[] = {
      {"sda", true, 1}, {"sdb", true, 0}, {"sdc", true, -1}, {"sdz", false, -1}, {"..", false, -1}, {"sda/..", false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.exists, store.KeyExists(enumKey + c.device)) << c.device;
    uint32_t setting = 7;
    const bool read = store.ReadNumber(enumKey + c.device + "\\Device Parameters\\Disk", "UserWriteCacheSetting", setting);
    EXPECT_EQ(c.setting >= 0, read) << c.device;
    if (read) {
      EXPECT_EQ(static_cast<uint32_t>(c.setting), setting) << c.device;
    }
    // No device answers CacheIsPowerProtected.
    EXPECT_FALSE(store.ReadNumber(enumKey + c.device + "\\Device Parameters\\Disk", "CacheIsPowerProtected", setting))
        << c.device;
  }
  // An unknown subkey of a device does not exist, while the BLOCK key itself does.
  EXPECT_FALSE(store.KeyExists(enumKey + "sda\\Something Else"));
  EXPECT_TRUE(store.KeyExists(enumKey)) << "the block devices' own key";
}

TEST_F(RegistryStoreTest, KeyboardLayoutNamesItsLanguage) {
  ASSERT_TRUE(dir_.WriteFile("root/etc/default/keyboard", "XKBLAYOUT=\" gb , us\"\n"));
  platform::RegistryStore store = Store();
  wxString text;
  // The first layout in XKBLAYOUT, with the blanks around it ignored, is Preload value 1; the test
  // expects no value 2.
  ASSERT_TRUE(store.ReadText("HKEY_CURRENT_USER\\Keyboard Layout\\Preload", "1", text));
  EXPECT_EQ("00000809", text);
  EXPECT_FALSE(store.ReadText("HKEY_CURRENT_USER\\Keyboard Layout\\Preload", "2", text));
  const wxString languages = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\MIME\\Database\\Rfc1766";
  ASSERT_TRUE(store.ReadText(languages, "0c0a", text)) << "identifiers compare without case";
  EXPECT_EQ("es;Spanish (Spain)", text);
  // An identifier with no language entry cannot be read.
  EXPECT_FALSE(store.ReadText(languages, "FFFF", text));
}

}  // namespace
