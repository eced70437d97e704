/*
 * Tests the stand-alone main window and its helpers with no person at the screen. A fixture builds
 * a StandAloneFrame over a three-group plan in a temporary benchmark folder, and it catches
 * message boxes in a list instead of showing them, so each test can read what a refusal said. The
 * frame tests call its validators, its reading and filling of a ControllerState, its label clicks
 * and its tray directly. The column split, the state and scenario texts and the autostart entry
 * are tested without a frame.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "controller/Aggregation.h"
#include "controller/ControllerIds.h"
#include "controller/ControllerState.h"
#include "platform/XdgAutostart.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/StandAloneApp.h"
#include "standalone/StandAloneFrame.h"
#include "standalone/Taskbar.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// A main window over a plan of three groups: CP required, FA optional and
// not selected, ZZ whose scenario file is missing.
class FrameFixture : public testing::Test {
 protected:
  void SetUp() override {
    // Only A.xml is written, so ZZ, whose scenario names Gone.xml, finds its file missing and its
    // box starts disabled.
    ASSERT_TRUE(folder_.WriteFile("Scenarios/A.xml", "<scenario/>"));
    const std::string plan =
        "<aggregation><name>t</name><groups>"
        "<group id=\"CP\" displayname=\"Compression\" required=\"true\" selected=\"true\"/>"
        "<group id=\"FA\" displayname=\"Fa\" required=\"false\" selected=\"false\"/>"
        "<group id=\"ZZ\" displayname=\"Missing\" required=\"false\" selected=\"true\"/>"
        "</groups><measure>"
        "<scenario section=\"scripts\" group=\"CP\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
        "<scenario section=\"scripts\" group=\"FA\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
        "<scenario section=\"scripts\" group=\"ZZ\">%BENCHMARK_DIR%/Scenarios/Gone.xml</scenario>"
        "</measure></aggregation>";
    // Load and Parse must both succeed before the frame is built over the plan; a failure stops
    // the test before any frame exists.
    ASSERT_TRUE(plan_.Load(wxString::FromUTF8(plan), "aggregation") && plan_.Parse());
    frame_ = new StandAloneFrame(plan_);
  }
  void TearDown() override {
    // Draining after CloseAll lets whatever the close posted run before the next test builds its
    // own frame.
    frame_->CloseAll();
    testing_support::DrainEvents();
  }

  testing_support::TempBenchmarkDir folder_;
  Aggregation plan_;
  StandAloneFrame* frame_ = nullptr;
  std::vector<wxString> boxes_;
  // Declared after boxes_, so it is built after and torn down before the list it appends to; each
  // box keeps only its text, and title and style are dropped.
  app::ScopedMessageBoxSink sink_{[this](const wxString& text, const wxString&, long) { boxes_.push_back(text); }};
};

TEST_F(FrameFixture, InputChecksRefuseBadValuesWithTheirMessage) {
  const int limit = StandAloneFrame::GetMaxProjectNameLength();
  const struct {
    const char* name;
    wxString project;
    int iterations;
    bool ok;
    wxString message;
  } cases[] = {
      {"good", "Office run", 3, true, ""},
      {"empty", "", 3, false, "Invalid project name"},
      {"only blanks", "   ", 3, false, "Invalid project name"},
      {"slash", "a/b", 3, false, "Invalid Project name:\na/b\nInvalid characters include: \\/:*?\"|<>"},
      {"at the limit", wxString(limit, 'x'), 3, true, ""},
      {"too many iterations", "Office", 150, false, "Invalid iteration value (150)"},
      {"hundred iterations", "Office", 100, true, ""},
  };
  for (const auto& test : cases) {
    boxes_.clear();
    // A limit of 0 lifts the control's own cap, so text at or past the allowed length reaches
    // ValidateProjectName instead of being cut by the field.
    frame_->GetProjectField()->SetMaxLength(0);
    frame_->GetProjectField()->ChangeValue(test.project);
    frame_->GetIterationsField()->SetValue(test.iterations);
    // The && stops at the first check that fails, so a refused case makes exactly one box, which
    // the size assertion below relies on.
    const bool ok = frame_->ValidateProjectName() && frame_->ValidateScenarios() && frame_->ValidateIterations();
    EXPECT_EQ(ok, test.ok) << test.name;
    if (test.ok) {
      EXPECT_TRUE(boxes_.empty()) << test.name;
    } else {
      ASSERT_EQ(boxes_.size(), 1u) << test.name;
      EXPECT_EQ(boxes_.front(), test.message) << test.name;
    }
  }
  // The cap was lifted in the loop, so limit + 1 characters stay in the field and this check
  // refuses them with its own message.
  frame_->GetProjectField()->ChangeValue(wxString(limit + 1, 'x'));
  EXPECT_FALSE(frame_->ValidateProjectName());
  EXPECT_EQ(boxes_.back(), "Project name is too long");
}

TEST_F(FrameFixture, GroupBoxesFollowRequiredAndAvailable) {
  const auto& boxes = frame_->GetScenarioBoxes();
  // Boxes follow plan order: CP, FA, ZZ.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0]->GetValue());
  EXPECT_FALSE(boxes[0]->IsEnabled()) << "required";
  EXPECT_FALSE(boxes[1]->GetValue());
  EXPECT_TRUE(boxes[1]->IsEnabled());
  EXPECT_FALSE(boxes[2]->GetValue());
  EXPECT_FALSE(boxes[2]->IsEnabled()) << "scenario file missing";

  // A click on a label toggles its box, unless the box is disabled.
  for (int index : {1, 0}) {
    wxMouseEvent up(wxEVT_LEFT_UP);
    // FA is clicked before CP; FA, enabled and unchecked, turns on, while CP, disabled and already
    // checked, stays checked.
    up.SetId(5025 + index);
    frame_->ProcessWindowEvent(up);
  }
  EXPECT_TRUE(boxes[1]->GetValue());
  EXPECT_TRUE(boxes[0]->GetValue());

  ControllerState state;
  frame_->GetProjectField()->ChangeValue("Office");
  frame_->GetIterationsField()->SetValue(5);
  frame_->GetConditioningBox()->SetValue(true);
  // ReadInputs copies the fields into the state; ZZ, disabled and unchecked, is left out of the
  // selected groups.
  frame_->ReadInputs(state, plan_);
  EXPECT_EQ(state.GetProjectName(), "Office");
  EXPECT_EQ(state.GetIteration(), 5);
  EXPECT_TRUE(state.GetConditioningRun());
  EXPECT_EQ(state.GetSelectedGroupIds(), (std::vector<wxString>{"CP", "FA"}));

  // In debug mode a required group may be left out.
  state.SetDebug(true);
  plan_.GetGroupItemList()[0]->SetSelected(false);
  // With debug on and CP unselected in the plan, refilling unlocks CP's box and leaves it
  // unchecked, where at start the required box was disabled and checked.
  frame_->FillFromState(state, plan_);
  EXPECT_TRUE(boxes[0]->IsEnabled());
  EXPECT_FALSE(boxes[0]->GetValue());
}

TEST(StandAloneLayoutTest, ScenarioGridSplitsIntoTwoColumns) {
  const struct {
    size_t groups, left;
  } cases[] = {{0, 0}, {1, 1}, {6, 3}, {7, 4}, {8, 4}};
  for (const auto& test : cases)
    EXPECT_EQ(StandAloneFrame::LeftColumnCount(test.groups), test.left) << test.groups << " groups";
}

TEST_F(FrameFixture, TrayStopIsEnabledOnlyWhileRunning) {
  Taskbar& tray = *frame_->GetTaskbar();
  EXPECT_EQ(tray.GetTooltip(), "") << "the first tooltip is not remembered";
  frame_->SetRunningIcon();
  frame_->SetTrayTooltip("Running");
  // Stop follows the icon, not the tooltip: the running icon enables it and SetIdleIcon disables
  // it again.
  EXPECT_TRUE(tray.IsStopEnabled());
  EXPECT_EQ(tray.GetTooltip(), "Running");
  frame_->SetIdleIcon();
  EXPECT_FALSE(tray.IsStopEnabled());
}

TEST(StandAloneTextTest, StateAndScenarioTexts) {
  // Zero retries add nothing; one takes the singular and more the plural.
  EXPECT_EQ(StandAloneApp::ScenarioText("Sort", 0), "Sort");
  EXPECT_EQ(StandAloneApp::ScenarioText("Sort", 1), "Sort (1 retry)");
  EXPECT_EQ(StandAloneApp::ScenarioText("Sort", 2), "Sort (2 retries)");
  const struct {
    uint32_t id;
    const char* text;
  } states[] = {{STATE_READY, "Ready"},     {STATE_CONNECTED, "Connected"}, {STATE_RECONNECT, "Reconnecting"},
                {STATE_RUNNING, "Running"}, {STATE_ERROR, "Error"},         {STATE_DONE, "Done"},
                {STATE_BATTERY, ""}};
  for (const auto& state : states) EXPECT_EQ(StandAloneApp::StateText(state.id), state.text) << state.id;
}

TEST(XdgAutostartTest, EntryQuotesProgramAndFolder) {
  testing_support::TempBenchmarkDir folder;
  // The entry goes under the given config folder, at autostart/<name>.desktop, inside this test's
  // temporary folder.
  platform::XdgAutostart autostart(folder.PathText() + "/config");
  ASSERT_TRUE(autostart.Set("StartVantora", "/opt/bench mark/Vantora 2012", "/data/100% \"b\""));
  const std::string entry = folder.ReadFile("config/autostart/StartVantora.desktop");
  // The program's folder and name are split and quoted, and env -C runs the program from its
  // folder; % becomes %% and each double quote in the folder value becomes \\\", the quoting an
  // Exec line needs.
  EXPECT_NE(entry.find("Exec=env -C \"/opt/bench mark\" \"BENCHMARK_DIR=/data/100%% \\\\\"b\\\\\"\" "
                       "\"./Vantora 2012\"\n"),
            std::string::npos)
      << entry;
  EXPECT_FALSE(autostart.Set("StartVantora", "relative/program", "/data")) << "only absolute programs";
  EXPECT_TRUE(autostart.Remove("StartVantora"));
  EXPECT_FALSE(wxFileExists(folder.PathText() + "/config/autostart/StartVantora.desktop"));
  EXPECT_TRUE(autostart.Remove("StartVantora")) << "nothing left to remove is no failure";
}

}  // namespace
