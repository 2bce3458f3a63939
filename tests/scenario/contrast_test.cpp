// Every caption a player reads stands out from what is drawn behind it: 4.5 : 1 or more, as
// WCAG asks of normal text, measured on the drawn pixels of each screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui/gui.hpp"
#include "play_helpers.hpp"
#include "shell/startup.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

constexpr double kLeast = 4.5;

double channel(std::uint32_t v) {
  const double c = static_cast<double>(v & 0xff) / 255;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a 0xRRGGBB pixel.
double luminance(std::uint32_t p) {
  return 0.2126 * channel(p >> 16) + 0.7152 * channel(p >> 8) + 0.0722 * channel(p);
}

double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  return d;
}

struct Reading {
  std::string caption;
  double ratio = 0;  // the glyphs' colour against the pixels behind them (the darkest tenth)
  int glyphPixels = 0;
};

// The frame drawn in full, as 0xRRGGBB pixels.
std::vector<std::uint32_t> frame(Harness& h, int& w, int& hgt) {
  engine::Engine& e = h.app().engine();
  std::vector<std::uint32_t> pixels;
  e.drawFrame();
  EXPECT_TRUE(e.backend()->fullFrame(e.stage, pixels, w, hgt));
  for (auto& p : pixels) p &= 0xffffff;
  return pixels;
}

// Each caption shown in full now, measured by drawing the screen with and without it: the
// pixels that change are its glyphs, the frame without it is what lies behind them.
std::map<std::string, Reading> readCaptions(Harness& h) {
  h.app().engine().setDrawFrames(true);
  engine::gui::Gui& gui = h.app().startup().gui();
  const json widgets = h.state()["widgets"];
  int w = 0, hgt = 0;
  const std::vector<std::uint32_t> with = frame(h, w, hgt);
  const double scale = w / 320.0;
  std::map<std::string, Reading> out;
  for (const auto& [name, wd] : widgets.items()) {
    const std::string caption = wd["caption"].get<std::string>();
    // A disabled control (a locked level) is drawn faint on purpose, and contrast rules leave
    // inactive controls out.
    if (caption.empty() || !wd["visible"].get<bool>() || wd["fading"].get<bool>() || !wd["enabled"].get<bool>())
      continue;
    // A blank, not nothing: a window without a caption has no caption bar either.
    gui.setCaption(name, " ");
    int w2 = 0, h2 = 0;
    const std::vector<std::uint32_t> without = frame(h, w2, h2);
    gui.setCaption(name, caption);
    if (w2 != w || h2 != hgt) continue;
    const int x0 = std::max(0, static_cast<int>(wd["x"].get<double>() * scale));
    const int y0 = std::max(0, static_cast<int>(wd["y"].get<double>() * scale));
    const int x1 = std::min(w, static_cast<int>((wd["x"].get<double>() + wd["w"].get<double>()) * scale) + 1);
    const int y1 = std::min(hgt, static_cast<int>((wd["y"].get<double>() + wd["h"].get<double>()) * scale) + 1);
    // The glyphs' colour: the commonest of the changed pixels (a shadow is the lesser part).
    std::vector<std::size_t> changed;
    std::map<std::uint32_t, int> colours;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (with[i] == without[i]) continue;
        changed.push_back(i);
        ++colours[with[i] & 0xf0f0f0];
      }
    if (changed.size() < 20) continue;  // covered by something in front
    // More than glyphs changed: the control took another size.
    EXPECT_LT(changed.size(), static_cast<std::size_t>((x1 - x0) * (y1 - y0)) / 2) << name << " changed its layout";
    const auto commonest = std::max_element(colours.begin(), colours.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    std::vector<double> ratios;
    std::uint32_t ink = 0;
    int inkCount = 0;
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t i : changed)
      if ((with[i] & 0xf0f0f0) == commonest) {
        for (int c = 0; c < 3; ++c) sum[c] += (with[i] >> (16 - 8 * c)) & 0xff;
        ++inkCount;
      }
    for (int c = 0; c < 3; ++c) ink |= static_cast<std::uint32_t>(sum[c] / inkCount) << (16 - 8 * c);
    for (std::size_t i : changed)
      if (distance(with[i], ink) <= 24) ratios.push_back(contrast(ink, without[i]));
    if (ratios.size() < 10) continue;
    std::sort(ratios.begin(), ratios.end());
    out[name] = Reading{caption, ratios[ratios.size() / 10], static_cast<int>(ratios.size())};
  }
  return out;
}

// The front-most alert's buttons: white captions on their own fill. The glyphs are the white
// pixels inside the button, what is behind them the brightest tenth of the rest.
std::map<std::string, Reading> readAlertButtons(Harness& h) {
  std::map<std::string, Reading> out;
  h.app().engine().setDrawFrames(true);
  int w = 0, hgt = 0;
  const std::vector<std::uint32_t> pixels = frame(h, w, hgt);
  const double scale = w / 320.0;
  const json alerts = h.state()["alerts"];
  if (alerts.empty()) return out;
  const json& front = alerts.back();
  for (std::size_t n = 1; n <= front["buttons"].size(); ++n) {
    const auto centre = h.app().startup().alerts().buttonCentre(static_cast<int>(n));
    if (!centre) continue;
    // Well inside a button, which is 40 units high and wider than its caption.
    const int cx = static_cast<int>(centre->first * scale), cy = static_cast<int>(centre->second * scale);
    const int rx = static_cast<int>(24 * scale), ry = static_cast<int>(12 * scale);
    std::vector<double> behind;
    int glyphs = 0;
    for (int y = std::max(0, cy - ry); y < std::min(hgt, cy + ry); ++y)
      for (int x = std::max(0, cx - rx); x < std::min(w, cx + rx); ++x) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x];
        if (distance(p, 0xffffff) <= 24) ++glyphs;
        else if (distance(p, 0xffffff) > 96) behind.push_back(luminance(p));
      }
    if (glyphs < 10 || behind.empty()) continue;
    std::sort(behind.begin(), behind.end());
    const double brightest = behind[behind.size() * 9 / 10];
    out["alert:" + std::to_string(n)] =
        Reading{front["buttons"][n - 1].get<std::string>(), 1.05 / (brightest + 0.05), glyphs};
  }
  return out;
}

struct Screen {
  std::string name;
  std::vector<std::string> args;
  std::function<void(Harness&)> open;
};

void menuTo(Harness& h, const std::vector<std::string>& taps) {
  h.run("wait 4400");
  closeAlerts(h);
  for (const auto& t : taps) {
    ASSERT_TRUE(h.run("tap " + t)["ok"].get<bool>()) << t;
    h.run("wait 700");
  }
}

TEST(Contrast, EveryCaptionReadsAtFourAndAHalfToOne) {
  const std::vector<Screen> screens{
      {"menu", {}, [](Harness& h) { menuTo(h, {}); }},
      {"Game Menu", {}, [](Harness& h) { menuTo(h, {"Play"}); }},
      {"Levels", {}, [](Harness& h) { menuTo(h, {"Play", "Add"}); }},
      {"Settings", {}, [](Harness& h) { menuTo(h, {"Play", "settings"}); }},
      {"More settings", {}, [](Harness& h) { menuTo(h, {"Play", "settings", "moreSettings"}); }},
      {"New Game?", {}, [](Harness& h) { enterLevel(h, "Add", 1); }},
      {"question",
       {},
       [](Harness& h) {
         enterLevel(h, "Add", 1);
         h.run("tap beginGame");
         h.run("wait 1200");
       }},
      {"bonus",
       {},
       [](Harness& h) {
         enterLevel(h, "Add", 1);
         AutoPlayer::Options o;
         o.stopAtBonus = true;
         ASSERT_FALSE(autoPlayer(h).playGame(o).bonusQuestion.empty());
         h.run("wait 700");
       }},
      {"end of a game",
       {},
       [](Harness& h) {
         enterLevel(h, "Add", 1);
         ASSERT_TRUE(autoPlayer(h).playGame().finished);
         h.run("wait 700");
       }},
      {"leaderboard",
       {"--gamenet", "ok"},
       [](Harness& h) {
         enterLevel(h, "Add", 1);
         h.run("tap leader_button");
         h.run("wait 700");
       }},
      // The login report: an alert, drawn as the rating prompt and every other alert is.
      {"an alert", {"--gamenet", "ok"}, [](Harness& h) { h.run("wait 4400"); }},
      {"iPad Levels", {"--device", "ipad"}, [](Harness& h) { menuTo(h, {"Play", "Add"}); }},
  };
  std::ostringstream table;
  for (const Screen& sc : screens) {
    SCOPED_TRACE(sc.name);
    std::vector<std::string> args{"--ads", "off", "--gamenet", "silent"};
    args.insert(args.end(), sc.args.begin(), sc.args.end());
    Harness h(args);
    sc.open(h);
    // An alert dims what is behind it on purpose: its own captions are measured on their own.
    auto readings = readAlertButtons(h);
    closeAlerts(h);
    h.run("wait 400");
    // To look at what was measured: ZORBEL_CONTRAST_SHOTS=DIR keeps each screen as a PNG.
    if (const char* dir = std::getenv("ZORBEL_CONTRAST_SHOTS")) {
      std::string file = sc.name;
      std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
      h.run(std::string("screenshot ") + dir + "/" + file + ".png");
    }
    readings.merge(readCaptions(h));
    EXPECT_FALSE(readings.empty()) << "no caption measured";
    double lowest = 99;
    std::string which;
    for (const auto& [name, r] : readings) {
      EXPECT_GE(r.ratio, kLeast) << name << " \"" << r.caption << "\" reads at " << r.ratio << " : 1";
      if (r.ratio < lowest) {
        lowest = r.ratio;
        which = name;
      }
      table << "  " << sc.name << " / " << name << " \"" << r.caption << "\": " << r.ratio << " (" << r.glyphPixels
            << " px)\n";
    }
    table << sc.name << ": lowest " << lowest << " : 1 (" << which << ")\n";
  }
  std::cout << table.str();
}

}  // namespace
}  // namespace zorbel::testing
