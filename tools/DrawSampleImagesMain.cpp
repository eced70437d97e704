// vantora-draw-images FOLDER
// Draws the pictures of the sample benchmark folder (progress display, main
// window, About box) into FOLDER, so that no binary image lives in the
// sources. Captions are drawn with a small built-in pixel font, so the tool
// needs no display and gives the same pixels on every machine. Everything a
// person reads on these pictures, and every label the windows put over them,
// keeps a contrast of at least 4.5:1.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

struct Rgb {
  unsigned char r, g, b;
};

using Painter = std::function<Rgb(int x, int y)>;

// Whether (x, y) lies inside a w x h rectangle with corners of `radius`.
bool InsideRoundedRect(int x, int y, int w, int h, int radius) {
  const int cx = x < radius ? radius : (x >= w - radius ? w - radius - 1 : x);
  const int cy = y < radius ? radius : (y >= h - radius ? h - radius - 1 : y);
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= double(radius) * radius;
}

Rgb Mix(Rgb a, Rgb b, double t) {
  auto channel = [t](unsigned char u, unsigned char v) {
    return static_cast<unsigned char>(std::lround(u + (v - u) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Capital letters, digits and a blank, 5 x 7 pixels, one row per byte with
// the leftmost pixel in bit 4.
struct Glyph {
  char c;
  unsigned char rows[7];
};
const Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kFont)
    if (glyph.c == c) return &glyph;
  return nullptr;
}

// A caption in the pixel font: each font pixel becomes a scale x scale
// square, with one font pixel of space between letters.
class Caption {
 public:
  Caption(const char* text, int scale) : text_(text), scale_(scale) {}
  int Width() const { return static_cast<int>(std::strlen(text_)) * 6 * scale_ - scale_; }
  int Height() const { return 7 * scale_; }
  // Whether the caption, placed with its top left corner at (left, top),
  // covers (x, y).
  bool Covers(int x, int y, int left, int top) const {
    const int cx = (x - left) / scale_ - (x < left ? 1 : 0);
    const int cy = (y - top) / scale_ - (y < top ? 1 : 0);
    if (cx < 0 || cy < 0 || cy >= 7) return false;
    const int index = cx / 6;
    const int column = cx % 6;
    if (index >= static_cast<int>(std::strlen(text_)) || column == 5) return false;
    const Glyph* glyph = FindGlyph(text_[index]);
    return glyph != nullptr && (glyph->rows[cy] >> (4 - column) & 1) != 0;
  }
  // Whether the caption centred in a w x h picture covers (x, y).
  bool CoversCentred(int x, int y, int w, int h) const {
    return Covers(x, y, (w - Width()) / 2, (h - Height()) / 2);
  }

 private:
  const char* text_;
  int scale_;
};

bool Save(const wxString& folder, const wxString& name, int w, int h, const Painter& paint,
          const std::function<unsigned char(int, int)>& alpha = nullptr) {
  wxImage image(w, h);
  if (alpha) image.InitAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = paint(x, y);
      image.SetRGB(x, y, c.r, c.g, c.b);
      if (alpha) image.SetAlpha(x, y, alpha(x, y));
    }
  const wxFileName file(folder + "/" + name);
  if (!file.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) && !file.DirExists()) return false;
  if (!image.SaveFile(file.GetFullPath(), wxBITMAP_TYPE_PNG)) {
    std::fprintf(stderr, "cannot write %s\n", static_cast<const char*>(file.GetFullPath().utf8_str()));
    return false;
  }
  return true;
}

// The head-up display's own background colour, so its pictures blend in.
const Rgb kHudGrey{100, 100, 99};
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};
const Rgb kNight{18, 28, 58};
const Rgb kDeepNight{8, 12, 28};
const Rgb kSkyTop{226, 234, 248};
const Rgb kSkyLow{196, 210, 236};
const Rgb kCard{238, 242, 249};
const Rgb kCardEdge{150, 170, 210};
const Rgb kAccent{125, 125, 255};
const Rgb kPlate{36, 38, 46};

// A button face: a rounded bar whose colour says its state, with its caption
// in white. The corners are fully transparent and the outermost ring of the
// bar half transparent, so the picture behind shows and blends there. Every
// face is dark enough for white to stand out at more than 4.5:1.
bool SaveButton(const wxString& folder, const wxString& name, int w, int h, Rgb face, const char* text) {
  const Caption caption(text, 2);
  return Save(
      folder, name, w, h,
      [=](int x, int y) {
        if (caption.CoversCentred(x, y, w, h)) return kWhite;
        return Mix(face, kBlack, 0.25 * double(y) / h);
      },
      [=](int x, int y) {
        if (!InsideRoundedRect(x, y, w, h, h / 3)) return static_cast<unsigned char>(0);
        return static_cast<unsigned char>(InsideRoundedRect(x - 1, y - 1, w - 2, h - 2, h / 3 - 1) ? 255 : 128);
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  wxInitializer initializer;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxImage::AddHandler(new wxPNGHandler);
  const wxString folder = wxString::FromUTF8(argv[1]);
  bool ok = true;

  // Progress display: logo, product name, and the window's shape (black is
  // outside, so the corners are black and everything else is not). The
  // product name stands in white on a dark plate of its own, since the
  // display's grey is too light behind white letters.
  ok &= Save(folder, "hud-logo.png", 48, 48, [](int x, int y) {
    const double dx = x - 23.5, dy = y - 23.5;
    const bool ring = dx * dx + dy * dy <= 23.0 * 23.0;
    const bool vee = std::abs(std::abs(dx) - (14 - dy) * 0.45) < 3.5 && dy > -16 && dy < 14;
    return ring ? (vee ? kWhite : kAccent) : kHudGrey;
  });
  const Caption product("VANTORA 2012", 2);
  ok &= Save(folder, "hud-vantora-white.png", 160, 28, [&](int x, int y) {
    if (!InsideRoundedRect(x, y, 160, 28, 6)) return kHudGrey;
    return product.CoversCentred(x, y, 160, 28) ? kWhite : kPlate;
  });
  ok &= Save(folder, "hud-overlap.png", 480, 110, [](int x, int y) {
    return InsideRoundedRect(x, y, 480, 110, 14) ? kHudGrey : kBlack;
  });

  // Main window. The window puts its labels in the toolkit's dark text
  // colour over the input panel at (20, 125), 445 x 272, and the black
  // version line at (325, 65), 265 wide: both areas are light. The tab
  // buttons stand on the night sky right of the input panel.
  const int width = 780, height = 540;
  ok &= Save(folder, "backgrounds/bg-night-curvy-top-ver2.png", width, height, [=](int x, int y) {
    const double curve = 104 + 12 * std::sin(x / 120.0);
    const bool card = x >= 12 && x < 475 && y >= 115 && y < 407;
    if (card) {
      const bool edge = !InsideRoundedRect(x - 13, y - 116, 461, 290, 13);
      if (!InsideRoundedRect(x - 12, y - 115, 463, 292, 14)) return Mix(kNight, kDeepNight, (y - curve) / height);
      return edge ? kCardEdge : kCard;
    }
    if (y < curve) return Mix(kSkyTop, kSkyLow, y / curve);
    if (y < curve + 3) return kCardEdge;
    return Mix(kNight, kDeepNight, (y - curve) / (height - curve));
  });
  ok &= Save(folder, "backgrounds/bg-crop-30.png", width, height, [=](int x, int y) {
    return InsideRoundedRect(x, y, width, height, 30) ? kBlack : kWhite;
  });
  const struct {
    const char* file;
    const char* caption;
  } tabs[] = {{"config", "CONFIG"}, {"results", "RESULTS"}, {"help", "HELP"}, {"about", "ABOUT"}, {"exit", "EXIT"}};
  const Rgb normal{52, 72, 132}, hover{20, 96, 176}, pressed{22, 32, 70};
  for (const auto& tab : tabs) {
    const wxString base = wxString("tabs/") + tab.file;
    ok &= SaveButton(folder, base + "-normal-v0.png", 110, 32, normal, tab.caption);
    ok &= SaveButton(folder, base + "-hover-v0.png", 110, 32, hover, tab.caption);
    ok &= SaveButton(folder, base + "-activate-v0.png", 110, 32, pressed, tab.caption);
  }
  ok &= SaveButton(folder, "buttons/runbenchmark-normal.png", 180, 44, {28, 110, 55}, "RUN BENCHMARK");
  ok &= SaveButton(folder, "buttons/runbenchmark-hover.png", 180, 44, {16, 90, 150}, "RUN BENCHMARK");
  ok &= SaveButton(folder, "buttons/runbenchmark-activate.png", 180, 44, {14, 60, 30}, "RUN BENCHMARK");

  // About box: the product and the maker on a picture of the team, drawn as
  // a row of simple figures.
  const Caption aboutName("VANTORA 2012", 4);
  const Caption aboutMaker("TOVIX", 3);
  ok &= Save(folder, "TovixMembers.png", 536, 260, [&](int x, int y) {
    if (aboutName.Covers(x, y, (536 - aboutName.Width()) / 2, 24)) return kWhite;
    if (aboutMaker.Covers(x, y, (536 - aboutMaker.Width()) / 2, 70)) return kSkyLow;
    for (int person = 0; person < 7; ++person) {
      const double cx = 58 + person * 70, head = 142, body = 206;
      const double hx = x - cx, hy = y - head, bx = (x - cx) / 28.0, by = (y - body) / 40.0;
      if (hx * hx + hy * hy <= 17 * 17 || (bx * bx + by * by <= 1.0 && y < 250)) return Mix(kSkyLow, kCardEdge, person / 7.0);
    }
    return Mix(kNight, kDeepNight, double(y) / 260);
  });
  return ok ? 0 : 1;
}
