// Test main for tests without windows: the toolkit's console services, a
// private temporary environment, then GoogleTest.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <memory>

#include "tests/support/RunLoop.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // CTest lists the cases without a display or a test environment.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!testing_support::TestEnvironment::SetUp()) return 2;
  int result = 1;
  {
    wxInitializer initializer;
    if (!initializer.IsOk()) {
      std::fprintf(stderr, "the toolkit could not be initialised\n");
      return 2;
    }
    // Lines logged outside a capturing test go to stderr, never to a dialog.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // One loop, active for the whole run: timers, process ends and worker
    // wake-ups always find it alive.
    std::unique_ptr<wxEventLoopBase> loop(testing_support::CreateTestEventLoop());
    wxEventLoopActivator activator(loop.get());
    result = RUN_ALL_TESTS();
    delete wxLog::SetActiveTarget(nullptr);
  }
  testing_support::TestEnvironment::TearDown();
  return result;
}
