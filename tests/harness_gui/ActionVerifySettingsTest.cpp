#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <wx/gdicmn.h>

#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "sysdesc/SysDesController.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionVerifySettingsTest = HarnessFixture;

TEST_F(ActionVerifySettingsTest, ScreenSizeMustMatchUnlessSystemInformationIsOff) {
  int width = 0;
  int height = 0;
  wxDisplaySize(&width, &height);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const wxString w = wxString::Format("%d", width);
  const wxString h = wxString::Format("%d", height);
  const wxString narrower = wxString::Format("%d", width - 1);
  const wxString lower = wxString::Format("%d", height - 1);
  struct Case {
    const char* name;
    const wxString* width;  // null: key absent
    const wxString* height;
    const char* nosysinfo;
    const char* status;
  } cases[] = {
      {"same size", &w, &h, nullptr, "0"},
      {"one pixel narrower", &narrower, &h, "false", "1014"},
      {"one pixel lower", &w, &lower, nullptr, "1014"},
      {"no sizes", nullptr, nullptr, nullptr, "1014"},
      {"no sizes, system information off", nullptr, nullptr, "true", "0"},
      {"other size, system information off", &narrower, &lower, "true", "0"},
  };
  for (const Case& c : cases) {
    received_.clear();
    log_.Clear();
    MessageData request(REQUEST_VERIFY_SETTINGS);
    if (c.width != nullptr) request.SetString("originalwidth", *c.width);
    if (c.height != nullptr) request.SetString("originalheight", *c.height);
    if (c.nosysinfo != nullptr) request.SetString("nosysinfo", c.nosysinfo);
    SendToHarness(request);
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_VERIFY_SETTINGS))) << c.name;
    const MessageData* answer = Find(GetResponseId(REQUEST_VERIFY_SETTINGS));
    EXPECT_EQ(Text(answer, "status"), c.status) << c.name;
    EXPECT_EQ(Text(answer, "errormessage"), std::string(c.status) == "0" ? "<absent>" : "Screen resolution mismatch")
        << c.name;
    if (std::string(c.name).find("off") != std::string::npos) {
      EXPECT_TRUE(log_.Contains("Skipping Verify...")) << c.name << log_.Dump();
    } else {
      EXPECT_TRUE(log_.Contains(wxString::Format("SM_CXSCREEN width: %d\tSM_CYSCREEN height: %d", width, height)))
          << c.name << log_.Dump();
    }
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) << c.name;
  }
}

}  // namespace
}  // namespace harness_testing

namespace harness_testing {
namespace {

// A second X server of another size, started for one test: the screen
// "changing size" between the description and the check. Stopped (by its
// own process id) when the object goes.
class OtherXServer {
 public:
  explicit OtherXServer(const char* size) {
    int ready[2];
    if (access(kXvfb, X_OK) != 0 || pipe(ready) != 0) return;
    // Made before the fork: the child of a threaded program may only exec.
    const std::string fd = std::to_string(ready[1]);
    // A number far above those xvfb-run picks from 99 on, so that a test
    // suite starting at the same time never finds its number taken.
    const std::string number = ":" + std::to_string(2000 + getpid() % 5000);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      execl(kXvfb, kXvfb, number.c_str(), "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes its display number once it accepts connections. Without
    // -noreset it would reset, refusing connections for a moment, each time
    // its last client leaves.
    std::string written;
    char c = 0;
    while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') written += c;
    close(ready[0]);
    if (!written.empty()) display_ = ":" + written;
  }
  ~OtherXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  static constexpr const char* kXvfb = "/usr/bin/Xvfb";
  pid_t pid_ = -1;
  std::string display_;
};

// Points DISPLAY elsewhere for its lifetime.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& display) : previous_(std::getenv("DISPLAY")) {
    setenv("DISPLAY", display.c_str(), 1);
  }
  ~ScopedDisplay() { setenv("DISPLAY", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

class ResolutionAcrossTheRunTest : public HarnessFixture {
 protected:
  // The current resolution as the run controller stores it: the description
  // of the machine's own library, read back through its report's parser.
  static wxString StoredResolution() {
    SysDesController harnessSide(SIW_LIBRARY_PATH);
    if (!harnessSide.QuerySysDesc(true)) return "(no description)";
    Xml2Document received;
    if (!received.LoadString(harnessSide.GetDocumentText(), false)) return "(invalid description)";
    return SysDesController::CreateFromDocument(received.GetRoot())->GetCurrentResolution();
  }

  // The settings check's status for a stored resolution, whose first and
  // third words are the width and the height.
  std::string Verify(const wxString& resolution) {
    const wxArrayString pieces = SplitString(resolution, " ");
    received_.clear();
    MessageData request(REQUEST_VERIFY_SETTINGS);
    request.SetString("originalwidth", pieces.size() > 0 ? pieces[0] : wxString());
    request.SetString("originalheight", pieces.size() > 2 ? pieces[2] : wxString());
    request.SetBool("nosysinfo", false);
    SendToHarness(request);
    if (!WaitForRecord(GetResponseId(REQUEST_VERIFY_SETTINGS))) return "(no answer)";
    const std::string status = Text(Find(GetResponseId(REQUEST_VERIFY_SETTINGS)), "status");
    if (!testing_support::RunLoopUntil([&] { return !harness_->IsBusy(); })) return "(still busy)";
    return status;
  }
};

TEST_F(ResolutionAcrossTheRunTest, StoredResolutionPassesTheCheckUntilTheScreenChangesSize) {
  int width = 0, height = 0;
  wxDisplaySize(&width, &height);
  const wxString resolution = StoredResolution();
  EXPECT_EQ(resolution, wxString::Format("%d x %d", width, height));
  EXPECT_EQ(Verify(resolution), "0") << resolution << log_.Dump();

  OtherXServer other(width == 1024 ? "800x600x24" : "1024x768x24");
  if (other.Display().empty()) GTEST_SKIP() << "no second X server could be started";
  ScopedDisplay onOther(other.Display());
  EXPECT_EQ(Verify(resolution), "1014") << resolution << log_.Dump();
  EXPECT_TRUE(log_.Contains(wxString::Format("original width: %d\tm_original height: %d", width, height)));
  // A description taken on the new screen matches it again.
  const wxString changed = StoredResolution();
  EXPECT_EQ(changed, width == 1024 ? "800 x 600" : "1024 x 768");
  EXPECT_EQ(Verify(changed), "0") << changed << log_.Dump();
}

}  // namespace
}  // namespace harness_testing
