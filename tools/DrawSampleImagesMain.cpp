// vantora-draw-images FOLDER
// Draws the pictures of the sample benchmark folder (progress display and
// main window) into FOLDER, so that no binary image lives in the sources.
// Every picture is plain shapes; what matters is size and outline.
#include <cmath>
#include <cstdio>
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

const Rgb kHudGrey{125, 125, 124};
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};
const Rgb kNight{18, 28, 58};
const Rgb kDusk{70, 96, 160};
const Rgb kAccent{125, 125, 255};

// A button face: a rounded bar whose colour says its state.
bool SaveButton(const wxString& folder, const wxString& name, int w, int h, Rgb face) {
  return Save(
      folder, name, w, h,
      [=](int, int y) { return Mix(face, kWhite, 0.35 * (1.0 - double(y) / h)); },
      [=](int x, int y) { return static_cast<unsigned char>(InsideRoundedRect(x, y, w, h, h / 3) ? 255 : 0); });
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
  // outside, so the corners are black and everything else is not).
  ok &= Save(folder, "hud-logo.png", 48, 48, [](int x, int y) {
    const double dx = x - 23.5, dy = y - 23.5;
    const bool ring = dx * dx + dy * dy <= 23.0 * 23.0;
    const bool vee = std::abs(std::abs(dx) - (14 - dy) * 0.45) < 3.5 && dy > -16 && dy < 14;
    return ring ? (vee ? kWhite : kAccent) : kHudGrey;
  });
  ok &= Save(folder, "hud-vantora-white.png", 160, 28, [](int x, int y) {
    const bool stroke = y >= 6 && y < 22 && (x / 6) % 3 != 2 && x >= 4 && x < 156;
    return stroke ? kWhite : kHudGrey;
  });
  ok &= Save(folder, "hud-overlap.png", 480, 110, [](int x, int y) {
    return InsideRoundedRect(x, y, 480, 110, 14) ? kHudGrey : kBlack;
  });

  // Main window: background, outline (white is outside), tab buttons and
  // the run button, each in its three states.
  const int width = 780, height = 540;
  ok &= Save(folder, "backgrounds/bg-night-curvy-top-ver2.png", width, height, [=](int x, int y) {
    const double curve = 90 + 30 * std::sin(x / 120.0);
    return y < curve ? Mix(kDusk, kNight, y / curve) : Mix(kNight, kBlack, (y - curve) / (height - curve) * 0.6);
  });
  ok &= Save(folder, "backgrounds/bg-crop-30.png", width, height, [=](int x, int y) {
    return InsideRoundedRect(x, y, width, height, 30) ? kBlack : kWhite;
  });
  const Rgb normal{60, 80, 140}, hover{90, 120, 200}, pressed{30, 45, 90};
  for (const char* tab : {"config", "results", "help", "about", "exit"}) {
    const wxString base = wxString("tabs/") + tab;
    ok &= SaveButton(folder, base + "-normal-v0.png", 96, 29, normal);
    ok &= SaveButton(folder, base + "-hover-v0.png", 96, 29, hover);
    ok &= SaveButton(folder, base + "-activate-v0.png", 96, 29, pressed);
  }
  ok &= SaveButton(folder, "buttons/runbenchmark-normal.png", 160, 40, {40, 140, 70});
  ok &= SaveButton(folder, "buttons/runbenchmark-hover.png", 160, 40, {60, 180, 95});
  ok &= SaveButton(folder, "buttons/runbenchmark-activate.png", 160, 40, {25, 95, 45});
  return ok ? 0 : 1;
}
