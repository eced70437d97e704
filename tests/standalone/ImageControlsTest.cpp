/*
 * Tests three custom controls: the pixel blend used by the transparent bitmap button, the image
 * panel, and the transparent text label. The image panel loads a picture file, hands out pieces of
 * it clipped to the picture, and passes mouse events up to its parent in the parent's coordinates.
 * The fixture writes a 100 x 80 two-coloured PNG to a temporary folder, shows it in a 200 x 200
 * panel inside a frame, and destroys the frame after each test. The button and label tests place
 * their controls on that panel, so the button's blending reads the panel's picture.
 */
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "standalone/wxImagePanel.h"
#include "standalone/wxStaticBitmapTransparent.h"
#include "standalone/wxStaticTextTransparent.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using Pixel = wxStaticBitmapTransparent::Pixel;

// The rows cover both ends, alpha 255 and alpha 0, and two half-transparent cases. Alpha 128 black
// over opaque white is expected as 126 per channel with alpha 255. Alpha 128 red over a fully
// transparent pixel is expected as red 128 with alpha 128.
TEST(ImageControlsTest, BlendsForegroundOverBackground) {
  const struct {
    const char* name;
    Pixel foreground, background, expected;
  } cases[] = {
      {"opaque foreground wins", {10, 20, 30, 255}, {200, 200, 200, 255}, {10, 20, 30, 255}},
      {"transparent foreground shows background", {10, 20, 30, 0}, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {"half over opaque white", {0, 0, 0, 128}, {255, 255, 255, 255}, {126, 126, 126, 255}},
      {"half over transparent", {255, 0, 0, 128}, {0, 0, 0, 0}, {128, 0, 0, 128}},
  };
  for (const auto& test : cases) {
    // Each channel is compared on its own with the row's name, so a failure shows which channel of
    // which case differs.
    const Pixel got = wxStaticBitmapTransparent::Blend(test.foreground, test.background);
    EXPECT_EQ(got.red, test.expected.red) << test.name;
    EXPECT_EQ(got.green, test.expected.green) << test.name;
    EXPECT_EQ(got.blue, test.expected.blue) << test.name;
    EXPECT_EQ(got.alpha, test.expected.alpha) << test.name;
  }
}

// A frame holding an image panel with a 100 x 80 picture: red left half,
// blue right half.
class ImagePanelFixture : public testing::Test {
 protected:
  void SetUp() override {
    wxImage picture(100, 80);
    // Columns 0..49 are pure red and columns 50..99 pure blue, so a pixel's colour tells which
    // half of the picture it came from.
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 80; ++y) picture.SetRGB(x, y, x < 50 ? 255 : 0, 0, x < 50 ? 0 : 255);
    // The PNG handler is added only when none is registered, so a repeated SetUp does not register
    // a second one.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    imageFile_ = folder_.File("picture.png");
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(imageFile_), wxBITMAP_TYPE_PNG));
    frame_ = new wxFrame(nullptr, wxID_ANY, "images", wxDefaultPosition, wxSize(300, 300));
    outer_ = new wxImagePanel(frame_, wxID_ANY, wxString::FromUTF8(imageFile_), wxPoint(0, 0), wxSize(200, 200));
  }
  void TearDown() override {
    // Destroy is deferred by the toolkit; draining the events lets the frame and its children go
    // before the next test.
    frame_->Destroy();
    testing_support::DrainEvents();
  }

  testing_support::TempBenchmarkDir folder_;
  std::string imageFile_;
  wxFrame* frame_ = nullptr;
  wxImagePanel* outer_ = nullptr;
};

TEST_F(ImagePanelFixture, PiecesAreClippedToThePicture) {
  ASSERT_TRUE(outer_->HasBitmap());
  EXPECT_EQ(outer_->GetBitmapSize(), wxSize(100, 80));
  // The rectangle spans x 40..69 and y 70..99, but the picture ends at row 79, so the piece is 30
  // x 10. Its column 0 is picture x 40 (red) and its column 29 is x 69 (blue).
  const wxBitmap piece = outer_->GetSubBitmap(wxRect(40, 70, 30, 30));
  ASSERT_TRUE(piece.IsOk());
  EXPECT_EQ(piece.GetSize(), wxSize(30, 10));
  const wxImage image = piece.ConvertToImage();
  EXPECT_EQ(image.GetRed(0, 0), 255);
  EXPECT_EQ(image.GetBlue(29, 0), 255);
  // A rectangle wholly outside the picture gives a bitmap that is not IsOk.
  EXPECT_FALSE(outer_->GetSubBitmap(wxRect(150, 150, 10, 10)).IsOk());
  // A panel whose file cannot be loaded reports no bitmap and a size of 0 x 0.
  wxImagePanel missing(frame_, wxID_ANY, "/nonexistent/picture.png");
  EXPECT_FALSE(missing.HasBitmap());
  EXPECT_EQ(missing.GetBitmapSize(), wxSize(0, 0));
}

TEST_F(ImagePanelFixture, MouseEventsReachTheParentInItsCoordinates) {
  // The inner panel sits at (20, 30) in outer_ and the innermost at (5, 7) in the inner one;
  // neither has a picture.
  auto* inner = new wxImagePanel(outer_, wxID_ANY, wxString(), wxPoint(20, 30), wxSize(50, 40));
  auto* innermost = new wxImagePanel(inner, wxID_ANY, wxString(), wxPoint(5, 7), wxSize(10, 10));
  wxPoint seen(-1, -1);
  outer_->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) { seen = event.GetPosition(); });
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.m_x = 1;
  click.m_y = 2;
  // A click at (1, 2) on the innermost panel must reach outer_'s handler shifted by both offsets,
  // at (26, 39).
  innermost->ProcessWindowEvent(click);
  testing_support::DrainEvents();
  EXPECT_EQ(seen, wxPoint(1 + 5 + 20, 2 + 7 + 30));
}

TEST_F(ImagePanelFixture, ButtonShowsTheBackgroundThroughTransparentPixels) {
  // The button covers x 90..109: the last ten columns lie beyond the picture.
  wxImage face(20, 20);
  // Every pixel of the face is fully transparent, so the blend shows only what lies beneath.
  face.InitAlpha();
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) face.SetAlpha(x, y, 0);
  auto* button = new wxStaticBitmapTransparent(outer_, 5019, wxBitmap(face), wxPoint(90, 10), wxSize(20, 20));
  button->SetPosition(wxPoint(90, 10));
  button->SetSize(wxSize(20, 20));
  // Column 0 lies over picture x 90, in the blue half. Column 15 lies at x 105, past the picture's
  // width of 100, where opaque black is expected.
  const wxImage blended = button->BlendOverBackground(wxBitmap(face)).ConvertToImage();
  ASSERT_EQ(blended.GetWidth(), 20);
  EXPECT_EQ(blended.GetBlue(0, 0), 255) << "the picture's blue half shows through";
  EXPECT_EQ(blended.GetRed(15, 0), 0);
  EXPECT_EQ(blended.GetBlue(15, 0), 0) << "beyond the picture: opaque black";
  EXPECT_EQ(blended.GetAlpha(15, 0), 255);
}

TEST_F(ImagePanelFixture, ButtonPartlyLeftOfThePictureBlendsTheCoveredPiece) {
  wxImage face(20, 20);
  face.InitAlpha();
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) face.SetAlpha(x, y, 0);
  // At x -5 the first five columns lie left of the picture. Column 5 meets picture x 0 and column
  // 19 meets x 14, both in the red half.
  auto* button = new wxStaticBitmapTransparent(outer_, 5019, wxBitmap(face), wxPoint(-5, 10), wxSize(20, 20));
  button->SetPosition(wxPoint(-5, 10));
  const wxImage blended = button->BlendOverBackground(wxBitmap(face)).ConvertToImage();
  EXPECT_EQ(blended.GetRed(4, 0), 0) << "left of the picture: opaque black";
  EXPECT_EQ(blended.GetRed(5, 0), 255) << "the picture's first column, red";
  EXPECT_EQ(blended.GetRed(19, 0), 255);
}

TEST_F(ImagePanelFixture, LabelTextIsTakenLiterally) {
  // The '&' is kept as text, not taken as a mnemonic marker, so both the label and its best width
  // include it.
  auto* label = new wxStaticTextTransparent(outer_, wxID_ANY, "R&D");
  EXPECT_EQ(label->GetLabel(), "R&D");
  EXPECT_EQ(label->GetBestSize().GetWidth(), label->GetTextExtent("R&D").GetWidth()) << "the '&' is drawn too";
}

TEST_F(ImagePanelFixture, RightAlignedLabelMayStartLeftOfItsEdge) {
  // In a fixed 10-pixel width, a right-aligned text far wider than the box must start at a
  // negative x. A default, left-aligned label starts at 0.
  auto* label = new wxStaticTextTransparent(outer_, wxID_ANY, "a text far wider than its label", wxDefaultPosition,
                                            wxSize(10, 20), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  label->SetSize(wxSize(10, 20));
  EXPECT_LT(label->GetTextX(), 0);
  auto* left = new wxStaticTextTransparent(outer_, wxID_ANY, "text");
  EXPECT_EQ(left->GetTextX(), 0);
}

}  // namespace
