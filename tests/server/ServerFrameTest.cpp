/*
 * Checks the server's main window through its public accessors: its title and File menu, a
 * read-only log control, and where wxLog output goes while the window lives. A live ServerFrame
 * installs its own log target, which stamps each line with a date and time and writes it into the
 * control. Deleting the frame hands logging back to the previous target. Message boxes go through
 * the replaceable MessageBoxSink, so the About test records them instead of blocking on a dialog.
 * Each test resets the global timestamp format after the frame has changed it.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/regex.h>
#include <wx/socket.h>
#include <wx/textctrl.h>

#include "server/MessageBoxSink.h"
#include "server/ServerFrame.h"
#include "tests/support/RunLoop.h"

namespace {

// Holds the arguments of one message box the sink received.
struct ShownBox {
  wxString text;
  wxString caption;
  long style;
};

// Message boxes are recorded instead of shown for the test's lifetime.
class RecordedBoxes {
 public:
  RecordedBoxes() {
    // The sink answers wxOK, as if the box had been clicked, so the handler goes on without
    // waiting.
    MessageBoxSink() = [this](const wxString& text, const wxString& caption, long style, wxWindow*) {
      shown.push_back({text, caption, style});
      return wxOK;
    };
  }
  // The lambda captures this, so the sink is cleared before the recorder and its vector go away.
  ~RecordedBoxes() { MessageBoxSink() = nullptr; }
  std::vector<ShownBox> shown;
};

TEST(ServerFrameTest, WindowHasItsMenuAndAReadOnlyLog) {
  auto* frame = new ServerFrame();
  EXPECT_EQ(frame->GetTitle(), "Vantora 2012 Server");
  EXPECT_EQ(frame->GetName(), "frame");
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  struct Item {
    int id;
    const char* label;
    const char* help;
  };
  for (const Item& item : {Item{wxID_ABOUT, "&About\tCtrl-A", "About ServerFrame"},
                           Item{wxID_EXIT, "E&xit\tCtrl-W", "Quit ServerFrame"}}) {
    wxMenuItem* found = bar->FindItem(item.id);
    ASSERT_NE(found, nullptr) << item.label;
    EXPECT_EQ(found->GetItemLabel(), item.label);
    EXPECT_EQ(found->GetHelp(), item.help);
  }
  wxTextCtrl* text = frame->GetLogControl();
  EXPECT_EQ(text->GetName(), "text");
  EXPECT_TRUE(text->IsMultiLine());
  EXPECT_FALSE(text->IsEditable());
  EXPECT_TRUE(text->IsEmpty());
  delete frame;
}

TEST(ServerFrameTest, LogLinesAreStampedAndTheTargetLeavesWithTheWindow) {
  wxLog* before = wxLog::GetActiveTarget();
  auto* frame = new ServerFrame();
  EXPECT_EQ(wxLog::GetActiveTarget(), frame->GetLogTarget());
  wxLogMessage("%s: listening", "ServerTest::Line");
  // wxLog can hold messages back until a flush, so the text is only read after flushing.
  wxLog::FlushActive();
  const wxString shown = frame->GetLogControl()->GetValue();
  EXPECT_TRUE(wxRegEx(R"(^\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\] ServerTest::Line: listening)")
                  .Matches(shown))
      << shown.utf8_str();
  delete frame;
  EXPECT_EQ(wxLog::GetActiveTarget(), before);
  // The timestamp format is global to wxLog, so it is set back to "%X" for the tests that follow.
  wxLog::SetTimestamp("%X");
}

// Also when the server's start logged something before it knows where it
// listens, as the harness does without a system bus.
TEST(ServerFrameTest, FirstLineSaysWhereTheServerListens) {
  for (const bool warnedBefore : {false, true}) {
    auto* frame = new ServerFrame();
    // When true, a warning is logged before the address is known, but the listen line must still
    // come first.
    if (warnedBefore) wxLogWarning("%s: no suspend notices", "ServerTest::Earlier");
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    address.Service(4321);
    frame->ShowListenAddress(address);
    wxLogMessage("%s: a later line", "ServerTest::Line");
    wxLog::FlushActive();
    wxTextCtrl* text = frame->GetLogControl();
    const wxString first = text->GetLineText(0);
    EXPECT_TRUE(first.EndsWith("listening on 127.0.0.1 port 4321")) << warnedBefore << ": " << first.utf8_str();
    const wxString all = text->GetValue();
    EXPECT_EQ(all.Contains("ServerTest::Earlier: no suspend notices"), warnedBefore) << all.utf8_str();
    // The earlier warning keeps its place ahead of lines logged after the address.
    EXPECT_LT(all.Find("ServerTest::Earlier"), all.Find("ServerTest::Line: a later line")) << all.utf8_str();
    delete frame;
  }
  wxLog::SetTimestamp("%X");
}

TEST(ServerFrameTest, AboutBoxNamesTheServer) {
  RecordedBoxes boxes;
  auto* frame = new ServerFrame();
  wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
  frame->ProcessWindowEvent(about);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Vantora 2012 Server");
  EXPECT_EQ(boxes.shown[0].caption, "Vantora 2012 Server");
  EXPECT_TRUE(boxes.shown[0].style & wxICON_INFORMATION);
  wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
  frame->ProcessWindowEvent(quit);
  // Exit only schedules the frame for destruction, so this test doesn't delete it; ProcessIdle
  // carries out the pending destruction.
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
  wxTheApp->ProcessIdle();
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
}

}  // namespace
