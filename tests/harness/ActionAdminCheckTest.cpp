/*
 * Checks the answer to an administrator-rights request. The action is either sent as a message or
 * started directly with an injected probe, and it answers status "0" with "admin" true or false. A
 * probe that throws platform::SystemError is answered as no rights, with no error message, and the
 * error code goes to the log.
 */
#include <gtest/gtest.h>

#include "platform/AdminCheck.h"
#include "harness/actions/ActionAdminCheck.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionAdminCheckTest = HarnessFixture;

TEST_F(ActionAdminCheckTest, AnswersWhetherTheProcessMayAdministerTheMachine) {
  SendToHarness(MessageData(REQUEST_ADMIN_CHECK));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_ADMIN_CHECK))) << log_.Dump();
  const MessageData* response = Find(GetResponseId(REQUEST_ADMIN_CHECK));
  EXPECT_EQ(Text(response, "status"), "0");
  // The expected value comes from platform::IsUserAdmin in the test process, so the test holds
  // with or without administrator rights.
  EXPECT_EQ(Text(response, "admin"), platform::IsUserAdmin() ? "true" : "false");
}

TEST_F(ActionAdminCheckTest, AFailedSystemCallAnswersNoRightsAndIsLogged) {
  struct Case {
    const char* name;
    ActionAdminCheck::AdminProbe probe;
    const char* admin;
    const char* logged;
  } cases[] = {
      {"administrator", [] { return true; }, "true", nullptr},
      {"no administrator", [] { return false; }, "false", nullptr},
      {"system error", []() -> bool { throw platform::SystemError{13}; }, "false",
       "ActionAdminCheck::DoWork: unable to determine administrator rights, system error 13"},
  };
  for (const Case& c : cases) {
    // Clearing the log and the received messages limits each case to its own answer and log lines.
    log_.Clear();
    received_.clear();
    ASSERT_TRUE(harness_->Start(std::make_unique<ActionAdminCheck>(harness_.get(), EVENT_ACTION_DONE, c.probe)))
        << c.name;
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_ADMIN_CHECK))) << c.name;
    const MessageData* response = Find(GetResponseId(REQUEST_ADMIN_CHECK));
    EXPECT_EQ(Text(response, "status"), "0") << c.name;
    EXPECT_EQ(Text(response, "admin"), c.admin) << c.name;
    EXPECT_FALSE(response->HasKey("errormessage")) << c.name;
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.Contains(c.logged)) << c.name << "\n" << log_.Dump();
    }
  }
}

}  // namespace
}  // namespace harness_testing
