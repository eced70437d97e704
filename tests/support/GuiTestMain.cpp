// Test main for tests that need real windows (run under a private X server):
// a GUI application object is initialised, then GoogleTest runs inside it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include <memory>

#include <cstdio>
#include <cstdlib>

#include "tests/support/RunLoop.h"
#include "tests/support/TestEnvironment.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// A failed toolkit assertion is a test failure, not a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " at "
                << file.utf8_str() << ":" << line << ": " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // CTest lists the cases without a display or a test environment.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!testing_support::TestEnvironment::SetUp()) return 2;
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "the toolkit could not open a display\n");
    return 2;
  }
  wxSetAssertHandler(FailOnAssert);
  delete wxLog::SetActiveTarget(new wxLogStderr);
  int result = 0;
  {
    std::unique_ptr<wxEventLoopBase> loop(testing_support::CreateTestEventLoop());
    wxEventLoopActivator activator(loop.get());
    result = RUN_ALL_TESTS();
  }
  delete wxLog::SetActiveTarget(nullptr);
  wxTheApp->OnExit();
  wxEntryCleanup();
  testing_support::TestEnvironment::TearDown();
  return result;
}
