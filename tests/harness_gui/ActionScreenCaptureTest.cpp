/*
 * Shows a red window, lets the event loop run so it is painted, then asks the harness for a screen
 * capture and checks the answer. The answer must have status 0 and no error message. Its image
 * document must be rooted at "bitmap" and sized like the whole display. The decoded picture must
 * be red at the window's centre and not red just past the window's bottom-right corner.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gdicmn.h>

#include "common/Xml2Document.h"
#include "tests/harness/HarnessFixture.h"

namespace harness_testing {
namespace {

using ActionScreenCaptureTest = HarnessFixture;

// A red window on the private X server, so that the capture can be checked
// for what is on the screen and not only for its size.
class RedWindow {
 public:
  // Refresh followed by Update repaints at once, so the red background is on screen before any
  // capture.
  RedWindow() : frame_(new wxFrame(nullptr, wxID_ANY, "capture target", wxPoint(100, 100), wxSize(300, 200))) {
    frame_->SetBackgroundColour(*wxRED);
    frame_->Show();
    frame_->Refresh();
    frame_->Update();
  }
  // Destroy rather than delete, since wx deletes top-level frames later from its event loop.
  ~RedWindow() { frame_->Destroy(); }
  RedWindow(const RedWindow&) = delete;
  RedWindow& operator=(const RedWindow&) = delete;

  wxRect ScreenRect() const { return frame_->GetScreenRect(); }

 private:
  wxFrame* frame_;
};

bool IsReddish(const wxImage& image, const wxPoint& point) {
  // JPEG moves colours a little; red stays red.
  return image.GetRed(point.x, point.y) > 200 && image.GetGreen(point.x, point.y) < 60 &&
         image.GetBlue(point.x, point.y) < 60;
}

TEST_F(ActionScreenCaptureTest, AnswersTheWholeDisplayAsAnImageDocument) {
  RedWindow window;
  // The condition never holds, so this simply runs the event loop for the full 500 ms.
  testing_support::RunLoopUntil([] { return false; }, std::chrono::milliseconds(500));

  SendToHarness(MessageData(REQUEST_SCREEN_CAPTURE));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_SCREEN_CAPTURE))) << log_.Dump();
  const MessageData* response = Find(GetResponseId(REQUEST_SCREEN_CAPTURE));
  EXPECT_EQ(Text(response, "status"), "0") << log_.Dump();
  EXPECT_FALSE(response->HasKey("errormessage"));

  Xml2Document image;
  ASSERT_TRUE(response->GetXml("image", image));
  EXPECT_EQ(image.GetRoot().GetName(), "bitmap");
  const wxSize display = wxGetDisplaySize();
  EXPECT_EQ(image.GetNodeContent("/bitmap/width"), wxString::Format("%d", display.GetWidth()));
  EXPECT_EQ(image.GetNodeContent("/bitmap/height"), wxString::Format("%d", display.GetHeight()));

  const wxImage captured = image.ToImage();
  ASSERT_TRUE(captured.IsOk());
  const wxRect red = window.ScreenRect();
  // For a 300x200 frame at 100,100 the centre is 250,200.
  const wxPoint centre(red.x + red.width / 2, red.y + red.height / 2);
  EXPECT_TRUE(IsReddish(captured, centre))
      << "pixel at " << centre.x << "," << centre.y << ": " << int(captured.GetRed(centre.x, centre.y)) << " "
      << int(captured.GetGreen(centre.x, centre.y)) << " " << int(captured.GetBlue(centre.x, centre.y));
  // GetRight and GetBottom are the last pixels inside the window, so this point lies 20 pixels
  // outside it on both axes.
  EXPECT_FALSE(IsReddish(captured, wxPoint(red.GetRight() + 20, red.GetBottom() + 20)));
}

}  // namespace
}  // namespace harness_testing
