/*
 * Checks the volume-check request against a file tree built by FakeSystemRoot that holds two
 * labels and one mount. The answer's status is always 0 and the result goes in volumestatus. A
 * matching label gives 0, compared without regard to case and including a label with an
 * apostrophe. An unknown, empty or missing label gives 1024, and so does an unreadable mount list.
 * A label containing a quoted condition is matched as plain text and gives 1024.
 */
#include <gtest/gtest.h>

#include "platform/SysfsManagementQuery.h"
#include "tests/harness/HarnessFixture.h"
#include "tests/support/FakeSystemRoot.h"

namespace harness_testing {
namespace {

class ActionVolumeCheckTest : public HarnessFixture {
 protected:
  // root_ is declared before query_, so root_.Path() is valid here; the labels and the mount are
  // written before any test sends a request.
  ActionVolumeCheckTest() : query_(root_.Path(), {}), queryGuard_(query_) {
    root_.AddLabel("BENCHDISC", "sr0");
    root_.AddMount("/dev/sr0", "/media/cdrom", "iso9660");
    root_.AddLabel("Bob's", "sdb1");
  }

  const MessageData* Check(const wxString* label) {
    received_.clear();
    MessageData request(REQUEST_VOLUME_CHECK);
    if (label != nullptr) request.SetString("label", *label);
    SendToHarness(request);
    if (!WaitForRecord(GetResponseId(REQUEST_VOLUME_CHECK))) return nullptr;
    return Find(GetResponseId(REQUEST_VOLUME_CHECK));
  }

  testing_support::FakeSystemRoot root_{benchmarkDir_};
  platform::SysfsManagementQuery query_;
  platform::ScopedPlatform<platform::IManagementQuery> queryGuard_;
};

TEST_F(ActionVolumeCheckTest, VerdictInItsOwnKeyAndStatusAlwaysZero) {
  struct Case {
    const char* name;
    const char* label;  // null: no "label" key
    const char* verdict;
  } cases[] = {
      {"mounted volume", "BENCHDISC", "0"},
      {"label in other case", "benchdisc", "0"},
      {"label holding a quote", "Bob's", "0"},
      {"no volume has it", "OTHERDISC", "1024"},
      {"a quote that would widen the query", "x' OR Label<>'", "1024"},
      {"empty label", "", "1024"},
      {"no label key", nullptr, "1024"},
  };
  for (const Case& c : cases) {
    // A null label sends no label key at all, unlike the empty label, which sends the key with
    // empty text.
    const wxString label = c.label != nullptr ? wxString::FromUTF8(c.label) : wxString();
    const MessageData* response = Check(c.label != nullptr ? &label : nullptr);
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), "0") << c.name;
    EXPECT_EQ(Text(response, "volumestatus"), c.verdict) << c.name;
    EXPECT_FALSE(response->HasKey("errormessage")) << c.name;
    EXPECT_EQ(Text(Find(MESSAGE_TYPE_STATUS), "statusmessage"), "Verifcation") << c.name;
  }
}

TEST_F(ActionVolumeCheckTest, AVolumeListThatCannotBeReadIsNoVolume) {
  // Without the mount list even the mounted label gives 1024; a read failure counts as no volume,
  // not as an error status.
  std::filesystem::remove(root_.Path() + "/proc/mounts");
  const wxString label = "BENCHDISC";
  const MessageData* response = Check(&label);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "0");
  EXPECT_EQ(Text(response, "volumestatus"), "1024");
}

}  // namespace
}  // namespace harness_testing
