// Tests of the SDL backend: offscreen drawing, text, screenshots and missing fonts.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/backend.hpp"
#include "engine/display/canvas.hpp"
#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/log.hpp"
#include "engine/sdl/pixel_image.hpp"
#include "engine/sdl/sdl_urls.hpp"
#include "engine/sprite.hpp"
#include "child_process.hpp"
#include "scoped_env.hpp"
#include "wav_file.hpp"

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

// ---- fixture ----

// Sets an environment variable for one test and puts the old value back.
using testing::ScopedEnv;

// The fixture gives a test its own art folder, a log, the assets that read from both, a stage and
// a backend. The constructor puts a font in the folder; the backend stays null until the test
// calls start(). Most tests then build nodes on the stage and compare pixels, either through
// shoot(), which goes by way of a PNG file, or through shownFrame() and fullFrame().
class SdlBackendTest : public ::testing::Test {
 protected:
  static fs::path makeDir() {
    static std::atomic<int> counter{0};
    // The pid keeps test processes running side by side apart, the counter keeps fixtures of one
    // process apart, and the random number covers a pid used again while an older run's folder is
    // still there.
    const fs::path d = fs::temp_directory_path() / ("zorbel-sdl-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter++) + "-" +
                                                    std::to_string(std::random_device{}()));
    fs::create_directories(d);
    return d;
  }

  SdlBackendTest() {
    log.setSink(nullptr);
    copyFont();
  }
  ~SdlBackendTest() override {
    // The backend goes before its folder does. It was built on the assets, which read from there,
    // and left to the members' own destruction it would outlive the files removed below.
    backend.reset();
    // Removal reports into an error code because an exception leaving a destructor would end the
    // whole test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Copies the first usable candidate under the name Harrowprint.ttf, whatever the source was
  // called, since the tests ask for the font as "Harrowprint". The tests therefore compare
  // measurements with one another, not with figures from one particular font.
  void copyFont() {
    std::vector<fs::path> candidates;
    if (const char* assetDir = std::getenv("ZORBEL_ASSET_DIR")) candidates.push_back(fs::path(assetDir) / "Harrowprint.ttf");
    candidates.push_back("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf");
    for (const auto& c : candidates) {
      std::error_code ec;
      if (fs::is_regular_file(c, ec)) {
        fs::copy_file(c, dir / "Harrowprint.ttf", ec);
        // A candidate that exists but cannot be copied does not end the search; the next one is
        // tried.
        if (!ec) return;
      }
    }
    // This marks the test as failed but lets its body run, so a text test may report further
    // failures that come from the missing font.
    ADD_FAILURE() << "no font to test with";
  }

  // A picture in the asset folder: `paint(x, y)` gives each pixel.
  template <class F>
  void writeImage(const std::string& name, int w, int h, F paint) {
    // The picture is filled pixel by pixel and written as a PNG under the given name. A name with
    // @2x makes the double-size twin of the plain file. The ASSERT below leaves only this helper,
    // so the calling test carries on after a failed write.
    PixelImage img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.at(x, y) = paint(x, y);
    std::string error;
    ASSERT_TRUE(writePng(img, dir / name, error)) << error;
  }
  void writeSolid(const std::string& name, Color c) {
    writeImage(name, 16, 16, [c](int, int) { return c; });
  }

  bool sdlBlits = false;  // the software path through SDL's own loops
  // Makes the backend and ties the assets to it. It has to run before a test makes text or takes a
  // shot, and `sdlBlits` has to be set before it, since the options are read here. A failed ASSERT
  // returns from start() alone and leaves `backend` null, so a caller that must stop has to check
  // for that.
  void start(int screenW, int screenH, bool headless = true) {
    BackendOptions o;
    o.headless = headless;
    o.screenWidth = screenW;
    o.screenHeight = screenH;
    o.windowWidth = screenW;
    o.windowHeight = screenH;
    o.sdlBlits = sdlBlits;
    std::string error;
    backend = makeSdlBackend(o, assets, log, error);
    ASSERT_NE(backend, nullptr) << error;
    assets.setMeasurer(&backend->measurer());
    // Pixels for one content unit across: a 640 pixel screen gives 2, the scale at which the tests
    // expect the @2x files to be drawn.
    assets.setContentScale(screenW / Stage::kContentWidth);
    screenW_ = screenW;
    screenH_ = screenH;
  }

  // Draws the stage to a file and reads it back, so a test sees what a user's screenshot would
  // hold. The size is checked against the one given to start(), because at() converts its points
  // with those same numbers.
  PixelImage shoot() {
    std::string error;
    const fs::path file = dir / "shot.png";
    EXPECT_TRUE(backend->screenshot(stage, file, error)) << error;
    auto img = readPng(file, error);
    EXPECT_TRUE(img.has_value()) << error;
    if (!img) return PixelImage(1, 1);
    EXPECT_EQ(img->width, screenW_);
    EXPECT_EQ(img->height, screenH_);
    return *img;
  }

  // The screenshot's pixel under a content point.
  Color at(const PixelImage& img, double cx, double cy) const {
    // Each axis has its own scale. On a 400 x 300 screen the content point (240, 60) becomes pixel
    // 240 * 400 / 320 = 300 across and 60 * 300 / 480 = 37 down, the fraction cut off. The clamp
    // keeps a point on the far edge inside the picture.
    const int px = std::clamp(static_cast<int>(cx * screenW_ / Stage::kContentWidth), 0, img.width - 1);
    const int py = std::clamp(static_cast<int>(cy * screenH_ / Stage::kContentHeight), 0, img.height - 1);
    return img.at(px, py);
  }

  // Adds a box whose x and y are its top left corner, which is what the zero anchor is for; a node
  // left with its default anchor is centred on its position. The parent owns the box, so the
  // returned reference is good only while the box stays in it.
  Rect& addRect(Group& parent, double x, double y, double w, double h, Color fill) {
    auto& r = parent.insert(std::make_unique<Rect>(w, h));
    r.setAnchor(0, 0);
    r.setPosition(x, y);
    r.setFill(fill);
    return r;
  }
  Image& addImage(Group& parent, const std::string& file, double x, double y, double w, double h) {
    auto& im = parent.insert(assets.newImage(file, w, h));
    im.setAnchor(0, 0);
    im.setPosition(x, y);
    return im;
  }

  // The order of these members matters: `assets` is built from `dir` and `log`, so both must be
  // declared before it.
  fs::path dir = makeDir();
  Log log;
  Assets assets{dir, log};
  Stage stage;
  std::unique_ptr<Backend> backend;
  // Set by start(), or by hand in a test that makes its own backend. shoot() and at() depend on
  // them.
  int screenW_ = 0, screenH_ = 0;
};

::testing::AssertionResult near(Color got, Color want, int tolerance = 6) {
  // The distance is the largest difference in red, green or blue; alpha is not compared. The
  // default of 6 takes up rounding in blends and gradients, while a tolerance of 0 asks for the
  // very same colour.
  const int d = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                       << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
}

// Draws the right half of a two-frame sheet, as particles and sprite sheets do.
class SheetFrame final : public CustomNode {
 public:
  double width() const override { return 80; }
  double height() const override { return 60; }
  void draw(Canvas& canvas, const Affine& world, double alpha) const override {
    // The part is given in the pixels of the plain 32 x 16 sheet. In the 64 x 32 twin the same
    // part starts at x = 32, where that file is green. Blue on the screen would mean the plain
    // file was drawn, and red the wrong half.
    canvas.imagePart("sheet.png", 16, 0, 16, 16, world, 80, 60, alpha);
  }
};

// ---- drawing and screenshots ----

TEST_F(SdlBackendTest, HeadlessNeedsNoDisplayButAWindowDoes) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);  // where a Wayland session would be found
  // Asked for X11 by name, and left to SDL's own choice (which falls back to drawing nowhere).
  for (const char* driver : {"x11", static_cast<const char*>(nullptr)}) {
    ScopedEnv chosen("SDL_VIDEODRIVER", driver);
    BackendOptions o;
    o.headless = false;
    std::string error;
    auto window = makeSdlBackend(o, assets, log, error);
    // Both drivers must fail in the same way: no backend, and one line of text that offers the two
    // ways out, --headless and xvfb-run.
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(error.rfind("no display available (", 0), 0u) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_NE(error.find("xvfb-run"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  // The driver still names X11 and there is still no display, yet a headless backend has to start
  // and draw.
  start(320, 480);
  std::vector<InputEvent> events;
  backend->waitEvents(0, events);
  EXPECT_TRUE(events.empty());
  backend->present(stage);  // nothing to show headless, and no harm
  addRect(stage.sceneLayer(), 0, 0, 320, 480, {10, 200, 30, 255});
  EXPECT_TRUE(near(at(shoot(), 160, 240), {10, 200, 30, 255}));
}

TEST_F(SdlBackendTest, ScreenshotDrawsTheStageStretchedToTheScreen) {
  writeSolid("yellow.png", {255, 255, 0, 255});
  writeSolid("grey.png", {100, 100, 100, 255});
  writeImage("sheet.png", 32, 16, [](int x, int) { return x < 16 ? Color{255, 0, 0, 255} : Color{0, 0, 255, 255}; });
  // The @2x sheet differs, so the test sees which file and which part was drawn.
  writeImage("sheet@2x.png", 64, 32, [](int x, int) { return x < 32 ? Color{255, 0, 0, 255} : Color{0, 255, 0, 255}; });
  start(400, 300);  // not 2:3: the content is stretched unevenly
  Group& scene = stage.sceneLayer();

  addRect(scene, 0, 0, 160, 120, {255, 0, 0, 255});
  // The colour follows the height: 2 units down a box of 120 the blend is 2 / 120 of the way, so
  // green is about 4 and blue about 251, as the first gradient probe expects.
  addRect(scene, 160, 0, 160, 120, {}).setGradient({0, 0, 255, 255}, {0, 255, 0, 255});
  addImage(scene, "yellow.png", 0, 120, 160, 120);
  addRect(scene, 0, 240, 80, 60, {255, 255, 255, 255}).setAlpha(0.5);
  addRect(scene, 80, 240, 160, 60, {100, 0, 0, 255});
  addImage(scene, "grey.png", 80, 240, 80, 60);
  // Adding the grey picture to the dark red box gives 100 + 100 = 200 in red and 0 + 100 in green
  // and blue. The same picture left of it, blended normally, simply covers the box.
  addImage(scene, "grey.png", 160, 240, 80, 60).setBlend(BlendMode::Additive);
  addImage(scene, "nothere.png", 240, 240, 80, 60);
  auto& faded = scene.insert(std::make_unique<Group>());
  // Opacities multiply down the tree: 0.5 for the group times 0.5 for the white box inside is
  // 0.25, and a quarter of 255 over black is 64.
  faded.setAlpha(0.5);
  addRect(faded, 0, 300, 80, 60, {255, 255, 255, 255}).setAlpha(0.5);
  addRect(scene, 80, 300, 80, 60, {255, 0, 0, 255}).setVisible(false);
  auto& bar = scene.insert(assets.newImage("yellow.png", 100, 20));
  // No anchor is set, so the 100 x 20 bar is centred here and turns about that point. After a
  // quarter turn it covers x from 230 to 250 and y from 370 to 470, which is why the probe at y =
  // 455 hits it and those at x = 290 and y = 366 miss.
  bar.setPosition(240, 420);
  bar.setRotation(90);
  auto& sheet = scene.insert(std::make_unique<SheetFrame>());
  sheet.setAnchor(0, 0);
  sheet.setPosition(0, 360);

  const PixelImage img = shoot();
  struct Probe {
    const char* what;
    double x, y;
    Color want;
  };
  const Probe probes[] = {
      {"plain fill", 80, 60, {255, 0, 0, 255}},
      {"gradient top", 240, 2, {0, 4, 251, 255}},
      {"gradient middle", 240, 60, {0, 128, 128, 255}},
      {"gradient bottom", 240, 118, {0, 251, 4, 255}},
      {"stretched image", 80, 180, {255, 255, 0, 255}},
      {"image ends where its content box does", 150, 230, {255, 255, 0, 255}},
      {"nothing right of the image", 170, 180, {0, 0, 0, 255}},
      {"half alpha", 40, 270, {128, 128, 128, 255}},
      {"normal blend covers", 120, 270, {100, 100, 100, 255}},
      {"additive blend adds", 200, 270, {200, 100, 100, 255}},
      {"missing image placeholder", 280, 270, {128, 128, 128, 255}},
      {"group alpha multiplies", 40, 330, {64, 64, 64, 255}},
      {"invisible is not drawn", 120, 330, {0, 0, 0, 255}},
      {"rotated bar runs down", 240, 455, {255, 255, 0, 255}},
      {"rotated bar is narrow", 290, 420, {0, 0, 0, 255}},
      {"rotated bar ends", 240, 366, {0, 0, 0, 255}},
      {"sheet frame from the @2x file", 40, 390, {0, 255, 0, 255}},
  };
  for (const auto& p : probes) EXPECT_TRUE(near(at(img, p.x, p.y), p.want)) << p.what;

  // The placeholder has a darker outline at its edge.
  const int edgeX = static_cast<int>(240 * 400 / 320.0);
  // This is the first pixel column of the placeholder, since 240 * 400 / 320 is 300. It must be
  // darker than the 128 of the middle and still grey, hence the comparison of red with green.
  const Color edge = img.at(edgeX, static_cast<int>(270 * 300 / 480.0));
  EXPECT_LT(edge.r, 110);
  EXPECT_EQ(edge.r, edge.g);
}

// ---- hostile art ----

void putLe(std::string& out, std::uint32_t v, int bytes) {
  // Lowest byte first, as BMP stores its numbers: 70 in four bytes becomes 46 00 00 00 in hex.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D in hex.
void putBe(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 70-byte BMP whose header asks for w x h pixels of 24 bits.
std::string bmpBomb(std::uint32_t w, std::uint32_t h) {
  // The file header takes 2 + 4 + 4 + 4 = 14 bytes and the picture header 40, so the pixels start
  // at 54, and 16 more bytes make up the 70 the header states. Asked for 30000 x 30000 at three
  // bytes a pixel, those 70 bytes claim 2.7 billion bytes of picture.
  std::string b = "BM";
  putLe(b, 70, 4);
  putLe(b, 0, 4);
  putLe(b, 54, 4);
  for (const auto& [v, n] : std::initializer_list<std::pair<std::uint32_t, int>>{
           {40, 4}, {w, 4}, {h, 4}, {1, 2}, {24, 2}, {0, 4}, {0, 4}, {2835, 4}, {2835, 4}, {0, 4}, {0, 4}})
    putLe(b, v, n);
  b.append(16, '\0');
  return b;
}

// The start of a PNG that says it is w x h pixels of 1-bit grey, as an all-black picture of a
// few kilobytes would (its header chunk whole, with its checksum).
std::string pngBomb(std::uint32_t w, std::uint32_t h) {
  // The checksum of a PNG chunk covers its type and its data but not its length, so those two are
  // gathered here first and the length is written separately.
  std::string chunk = "IHDR";
  putBe(chunk, w);
  putBe(chunk, h);
  // The length is passed because the text holds zero bytes, at the first of which a plain C string
  // would end. With the two sizes these five bytes make the 13 of the chunk's data: one bit a
  // pixel, grey, then the three method bytes at zero.
  chunk += std::string("\x01\x00\x00\x00\x00", 5);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : chunk) {
    crc ^= c;
    // One step of the usual CRC-32, taken bit by bit. The bracket is all ones when the lowest bit
    // is set and zero otherwise, so the polynomial is mixed in without a branch. The sum starts as
    // all ones and is inverted when written; a wrong checksum could get the file refused for a
    // reason other than its size.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  std::string out("\x89PNG\r\n\x1a\n", 8);
  putBe(out, 13);
  out += chunk;
  putBe(out, ~crc);
  return out;
}

// Art that is not what it claims to be is refused before anything of it is decoded or waited
// for, said once in one line naming the file and why, and drawn as a missing picture is.
TEST_F(SdlBackendTest, HostileArtIsRefusedBeforeDecodingAndDrawnAsMissing) {
  struct Case {
    const char* what;
    const char* file;  // the file the 2x screen draws, made hostile
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a raw twin whose header asks for 30000 x 30000", "bg@2x.bmp",
       [](const fs::path& f) { std::ofstream(f, std::ios::binary) << bmpBomb(30000, 30000); }, "30000 x 30000"},
      {"a PNG whose header says 20000 x 20000", "bg.png",
       [](const fs::path& f) { std::ofstream(f, std::ios::binary) << pngBomb(20000, 20000); }, "20000 x 20000"},
      {"a FIFO in place of the picture", "bg@2x.png",
       [](const fs::path& f) {
         // The sound picture is already there under this name, and mkfifo fails on a name that
         // exists.
         fs::remove(f);
         ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
       },
       "not a regular file"},
      {"a file far longer than any art", "bg@2x.bmp",
       [](const fs::path& f) {
         // The header claims a modest 1000 x 1000, so that the length of the file, a gigabyte
         // after the resize, is what gets it refused. That is also why the expected text differs
         // from the first case, which uses the same kind of file.
         std::ofstream(f, std::ios::binary) << bmpBomb(1000, 1000);
         fs::resize_file(f, std::uintmax_t{1} << 30);
       },
       "larger than"},
  };
  // As an image and as a sprite's frame, which find a missing file each their own way.
  for (const Case& c : cases) {
    for (const bool asSprite : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (asSprite ? " in a sprite" : " in an image"));
      // All three variants are cleared, because a BMP left from an earlier case would still be
      // found in the next one, which may not write that name itself.
      for (const char* name : {"bg.png", "bg@2x.png", "bg@2x.bmp"}) fs::remove(dir / name);
      // Every case starts from sound green art. Should another variant be drawn in place of the
      // refused one, the probe reads a green of 200 instead of the placeholder's 128.
      writeSolid("bg.png", {0, 200, 0, 255});
      writeImage("bg@2x.png", 32, 32, [](int, int) { return Color{0, 200, 0, 255}; });
      c.make(dir / c.file);
      // The child keeps the time and memory limits to itself, and what it puts on the stage is
      // gone with it, so the next case begins with an empty stage. Its verdict comes back as text,
      // which is what the parent checks.
      const std::string result = testing::inChild([&]() -> std::string {
        // Unbounded, the bomb would ask for gigabytes and a FIFO would wait for ever.
        ::alarm(20);
#if !defined(__SANITIZE_ADDRESS__)
        // Two gigabytes of address space are ample for the 640 x 960 screen but too few for 30000
        // x 30000 pixels at four bytes each, 3.6 billion bytes. The address sanitizer reserves far
        // more address space than this for itself, so the limit is left out there.
        const rlimit memory{rlim_t{2} << 30, rlim_t{2} << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        start(640, 960);
        if (backend == nullptr) return "no backend";
        FrameListeners frames;
        SpriteAnimator sprites(frames, assets);
        if (asSprite)
          stage.sceneLayer().insert(sprites.newSprite({"bg.png"}, 320, 480)).setPosition(160, 240);
        else
          addImage(stage.sceneLayer(), "bg.png", 0, 0, 320, 480);
        const PixelImage img = shoot();
        const Color got = at(img, 160, 240);
        if (!near(got, {128, 128, 128, 255})) return "not drawn as a missing picture: " + std::to_string(got.g);
        std::string lines;
        int named = 0;
        for (const auto& l : log.history()) {
          lines += l + "\n";
          named += l.find(c.file) != std::string::npos && l.find(c.says) != std::string::npos;
        }
        // The total is checked as well as the match, so a second line about the same file, or a
        // line about something else, fails the case.
        if (log.history().size() != 1 || named != 1) return "expected one line naming the file and why:\n" + lines;
        return "";
      });
      EXPECT_EQ(result, "");
    }
  }
}

// Art marked prepared is drawn from textures made for its geometry; the pixels must stay the
// direct draw's, with nothing moved by a pixel: exactly with the compositor, to a rounding
// step or two of the final blend through SDL's own loops.
class PreparedArtTest : public SdlBackendTest, public ::testing::WithParamInterface<bool> {};

// The parameter is the value for `sdlBlits`: false tests the compositor, where no pixel may
// differ, and true tests SDL's loops, where a small difference is allowed.
INSTANTIATE_TEST_SUITE_P(BothBlitPaths, PreparedArtTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SdlBlits" : "Compositor"; });

TEST_P(PreparedArtTest, PreparedArtDrawsWhatTheDirectDrawDoes) {
  sdlBlits = GetParam();
  // Every pixel different and some translucent, so a shifted or resampled copy shows.
  writeImage("pattern.png", 30, 30, [](int x, int y) {
    // The first four columns are fully transparent and the rest run from alpha 120 to 236, with
    // the largest colour value at 29 * 8 = 232, so nothing wraps in a byte and neighbouring pixels
    // differ.
    return Color{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                 static_cast<std::uint8_t>((x + y) * 4), static_cast<std::uint8_t>(x < 4 ? 0 : 120 + 4 * y)};
  });
  writeImage("pattern2.png", 30, 30, [](int x, int y) {
    return Color{static_cast<std::uint8_t>(255 - x * 8), 40, static_cast<std::uint8_t>(y * 8), 200};
  });
  writeImage("ground.png", 40, 40, [](int x, int y) {
    return ((x / 5 + y / 5) % 2) != 0 ? Color{230, 230, 230, 255} : Color{30, 60, 90, 255};
  });
  start(640, 960);
  Group& scene = stage.sceneLayer();
  addImage(scene, "ground.png", 0, 0, 320, 480);
  // The nodes that compare() switches between prepared and direct drawing. The checkered ground is
  // not among them, so it is drawn alike in both shots and makes a fault in translucent art
  // visible.
  std::vector<DisplayObject*> marked;
  struct Case {
    const char* what;
    double x, y, scale, degrees, alpha;
  };
  const Case cases[] = {
      {"scaled up and faded, off the pixel grid", 40.3, 40.7, 1.35, 0, 0.3},
      {"scaled down, opaque", 120, 40, 0.7, 0, 1},
      {"turned and scaled, as the cubes are", 200.6, 60.2, 0.8, 200, 1},
      {"turned a little and faded", 60, 160, 1.2, 17, 0.6},
  };
  for (const Case& c : cases) {
    auto& im = scene.insert(assets.newImage("pattern.png", 30, 30));
    im.setPosition(c.x, c.y);
    im.setScale(c.scale);
    im.setRotation(c.degrees);
    im.setAlpha(c.alpha);
    marked.push_back(&im);
  }
  // A later frame of a sprite is drawn from its own prepared frame.
  auto& sprite = scene.insert(
      std::make_unique<Sprite>(std::vector<SpriteFrame>{{"pattern.png"}, {"pattern2.png"}}, 45, 45));
  sprite.setPosition(200.4, 160.9);
  sprite.setScale(1.35);
  sprite.setAlpha(0.3);
  marked.push_back(&sprite);
  // Gradient boxes: translucent, off the grid, rounded with an outline.
  auto& box = addRect(scene, 20.25, 250.5, 45, 45, {});
  box.setGradient({150, 150, 100, 255}, {0, 0, 0, 255});
  box.setAlpha(0.8);
  auto& bar = addRect(scene, 0, 320, 320, 60, {});
  bar.setGradient({0, 0, 0, 255}, {100, 100, 100, 255});
  auto& rounded = addRect(scene, 100.5, 250, 120, 50, {});
  rounded.setGradient({255, 200, 0, 255}, {0, 80, 255, 255});
  rounded.setCornerRadius(12);
  rounded.setStroke({255, 255, 255, 255}, 3);
  // The casts give the list one element type; without them the three references yield pointers to
  // Rect, which a loop variable of the base type would also accept, but the list is kept in the
  // type that `marked` holds.
  for (DisplayObject* n : {static_cast<DisplayObject*>(&box), static_cast<DisplayObject*>(&bar),
                           static_cast<DisplayObject*>(&rounded)})
    marked.push_back(n);

  // Takes the same stage twice, first with the marks off and then with them on, and counts pixels
  // that differ in red, green or blue. `fromPrepared` says whether prepared textures are expected
  // to be used in this state, which matters only on SDL's own loops.
  auto compare = [&](const char* when, bool fromPrepared) {
    for (DisplayObject* n : marked) n->setPrepared(false);
    const PixelImage direct = shoot();
    for (DisplayObject* n : marked) n->setPrepared(true);
    const PixelImage prepared = shoot();
    int worst = 0, differing = 0;
    for (std::size_t i = 0; i < direct.pixels.size(); ++i) {
      const Color a = direct.pixels[i], b = prepared.pixels[i];
      const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      worst = std::max(worst, d);
      differing += d > 0 ? 1 : 0;
    }
    if (!sdlBlits) {
      // The compositor bakes a piece with the very sampling and rounding of the direct copy.
      EXPECT_EQ(differing, 0) << when;
      return;
    }
    // The two counts serve different ends: `worst` bounds how far a pixel may stray, while
    // `differing` tells which path was taken. No difference at all where prepared art was expected
    // would mean the marks had no effect.
    EXPECT_LE(worst, 2) << when;
    // Drawn from prepared art, the final blend rounds differently somewhere; drawn directly, nowhere.
    if (fromPrepared)
      EXPECT_GT(differing, 0) << when;
    else
      EXPECT_EQ(differing, 0) << when;
  };
  compare("first frames", true);
  sprite.play(1, 1);
  compare("the sprite's second frame", true);
  // Under a fading parent the opacity is not the baked one, so it is drawn directly.
  scene.setAlpha(0.5);
  compare("under a fading parent", false);
}

// A stretched part of a translucent sheet, as a window's frame pieces are drawn.
class TintedSheetPart final : public CustomNode {
 public:
  TintedSheetPart(Color tint, double w, double h) : tint_(tint), w_(w), h_(h) {}
  double width() const override { return w_; }
  double height() const override { return h_; }
  void draw(Canvas& canvas, const Affine& world, double alpha) const override {
    // The part covers rows 2 to 18 of the sheet. Rows above 10 are opaque and the rest
    // translucent, so one part exercises both kinds of pixel in a single stretch.
    canvas.imagePart("frames.png", 3, 2, 20, 17, world, w_, h_, alpha, tint_);
  }

 private:
  Color tint_;
  double w_, h_;
};

TEST_F(SdlBackendTest, RepeatedStretchesOfSheetPartsDrawTheSamePixels) {
  // Every pixel different, translucent and opaque ones, so a resampled or reblended copy shows.
  writeImage("frames.png", 40, 40, [](int x, int y) {
    return Color{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 6),
                 static_cast<std::uint8_t>((x * y) % 256), static_cast<std::uint8_t>(y < 10 ? 255 : 40 + 5 * x)};
  });
  writeImage("opaque.png", 40, 40, [](int x, int y) {
    return Color{static_cast<std::uint8_t>(x * 6), 90, static_cast<std::uint8_t>(y * 6), 255};
  });
  writeImage("ground.png", 40, 40, [](int x, int y) {
    return ((x / 3 + y / 5) % 2) != 0 ? Color{230, 200, 230, 255} : Color{30, 60, 90, 255};
  });
  start(640, 960);
  Group& scene = stage.sceneLayer();
  addImage(scene, "ground.png", 0, 0, 320, 480);
  // The ground alone, kept for the end of the test. Equal frames would prove nothing if the parts
  // were missing from all of them.
  const PixelImage bare = shoot();
  struct Case {
    const char* what;
    double x, y, alpha;
    Color tint;
    double w, h;  // each its own, so that the first frame draws every one directly
  };
  const Case cases[] = {
      {"faded, off the pixel grid", 10.3, 20.7, 0.6, {255, 255, 255, 255}, 70.5, 43.3},
      {"tinted", 100.6, 20.2, 1, {200, 120, 255, 255}, 60.2, 47.6},
      {"plain", 200.2, 20.4, 1, {255, 255, 255, 255}, 75.3, 41.8},
      {"faded and tinted, partly off the screen", -20.7, 120.1, 0.35, {90, 255, 140, 255}, 66.6, 50.1},
      {"partly off the bottom", 250.4, 460.6, 0.8, {255, 255, 255, 255}, 58.9, 39.4},
  };
  for (const Case& c : cases) {
    auto& part = scene.insert(std::make_unique<TintedSheetPart>(c.tint, c.w, c.h));
    part.setAnchor(0, 0);
    part.setPosition(c.x, c.y);
    part.setAlpha(c.alpha);
  }
  // An opaque sheet's part goes unblended.
  struct OpaquePart final : CustomNode {
    double width() const override { return 90; }
    double height() const override { return 33.7; }
    void draw(Canvas& canvas, const Affine& world, double alpha) const override {
      canvas.imagePart("opaque.png", 5, 5, 13, 9, world, 90, 33.7, alpha);
    }
  };
  auto& opaque = scene.insert(std::make_unique<OpaquePart>());
  opaque.setAnchor(0, 0);
  opaque.setPosition(100.5, 300.25);

  // The first frame stretches each part directly; later ones copy the stretch made once.
  const PixelImage first = shoot();
  // Nothing on the stage changes between these shots, so a differing pixel can come only from the
  // way a part was drawn. The comparison allows no tolerance.
  for (int frame = 2; frame <= 3; ++frame) {
    const PixelImage later = shoot();
    int differing = 0;
    for (std::size_t i = 0; i < first.pixels.size(); ++i) {
      const Color a = first.pixels[i], b = later.pixels[i];
      differing += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "frame " << frame;
  }
  // And the parts are drawn at all.
  for (const Case& c : cases) {
    // The probe lies 5 units inside the part's corner. For the part that starts at x = -20.7 the
    // corner is moved to 0 first, so the probe is at 5, on the screen and still inside the part,
    // which reaches to about 46.
    const double x = std::max(c.x, 0.0) + 5, y = c.y + 5;
    EXPECT_FALSE(near(at(first, x, y), at(bare, x, y), 0)) << c.what;
  }
  EXPECT_FALSE(near(at(first, 130, 310), at(bare, 130, 310), 0));
}

TEST_F(SdlBackendTest, RoundedRectHasRoundCornersAndAnOutline) {
  start(640, 960);
  auto& r = addRect(stage.sceneLayer(), 40, 40, 200, 100, {255, 255, 255, 255});
  r.setCornerRadius(20);
  r.setStroke({0, 0, 255, 255}, 4);
  const PixelImage img = shoot();
  // The corner's circle is centred at (60, 60) with radius 20. The point (42, 42) is 18 units away
  // on both axes, about 25.5 in all, so it lies outside the curve and shows the black ground.
  EXPECT_TRUE(near(at(img, 42, 42), {0, 0, 0, 255})) << "cut corner";
  EXPECT_TRUE(near(at(img, 140, 41), {0, 0, 255, 255})) << "outline along the top";
  EXPECT_TRUE(near(at(img, 42, 90), {0, 0, 255, 255})) << "outline along the side";
  EXPECT_TRUE(near(at(img, 140, 90), {255, 255, 255, 255})) << "fill inside";
  EXPECT_TRUE(near(at(img, 140, 144), {0, 0, 0, 255})) << "nothing below";
}

TEST_F(SdlBackendTest, SpriteIsDrawnAsItsCurrentFrame) {
  writeSolid("frame1.png", {255, 0, 0, 255});
  writeSolid("frame2.png", {0, 0, 255, 255});
  start(320, 480);
  auto& sprite = stage.sceneLayer().insert(
      std::make_unique<Sprite>(std::vector<SpriteFrame>{{"frame1.png"}, {"frame2.png"}}, 100, 100));
  sprite.setPosition(160, 240);
  EXPECT_TRUE(near(at(shoot(), 160, 240), {255, 0, 0, 255}));
  sprite.play(1, 1);
  EXPECT_TRUE(near(at(shoot(), 160, 240), {0, 0, 255, 255}));
  // The sprite is 100 tall and centred at 240, so it ends at 290 and the point at 300 must be
  // empty.
  EXPECT_TRUE(near(at(shoot(), 160, 300), {0, 0, 0, 255}));
}

TEST_F(SdlBackendTest, TextIsMeasuredWithTheFontAndDrawnInItsBox) {
  start(640, 960);
  const TextMeasurer& m = backend->measurer();
  const TextSize one = m.measure("Harrowprint", 20, "1");
  const TextSize four = m.measure("Harrowprint", 20, "1234");
  const TextSize big = m.measure("Harrowprint", 40, "1234");
  EXPECT_GT(one.w, 0);
  EXPECT_GT(one.h, 0);
  EXPECT_GT(four.w, 3 * one.w);
  // Twice the size should give twice the box; 5 percent is left for glyph sizes that round to
  // whole pixels.
  EXPECT_NEAR(big.w, 2 * four.w, 0.05 * big.w);
  EXPECT_NEAR(big.h, 2 * four.h, 0.05 * big.h);
  EXPECT_TRUE(log.history().empty());

  auto& text = stage.sceneLayer().insert(assets.newText("Hello 7", "Harrowprint", 30));
  text.setAnchor(0, 0);
  text.setPosition(40, 100);
  const PixelImage img = shoot();
  int inside = 0, outside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Only clearly lit pixels are counted, so the faint rim of a smoothed glyph does not matter.
      // The ground is black and the text light. Halving x and y below turns pixels into content
      // units, two to one on this screen, and the box gets one unit of slack.
      if (img.at(x, y).r < 128) continue;
      const double cx = x / 2.0, cy = y / 2.0;
      const bool inBox = cx >= 40 - 1 && cx <= 40 + text.width() + 1 && cy >= 100 - 1 && cy <= 100 + text.height() + 1;
      (inBox ? inside : outside)++;
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

TEST_F(SdlBackendTest, EmbossedTextHasALightAndADarkEdge) {
  start(320, 480);
  addRect(stage.sceneLayer(), 0, 0, 320, 480, {128, 128, 128, 255});
  auto& text = stage.sceneLayer().insert(assets.newText("WWW", "Harrowprint", 40));
  text.setAnchor(0, 0);
  text.setPosition(20, 20);
  text.setColor({255, 0, 0, 255});
  auto count = [](const PixelImage& img) {
    int light = 0, dark = 0;
    for (const Color& c : img.pixels) {
      // The ground is 128 grey and the text pure red, so any mix of the two has green of at most
      // 128 and red of at least 128. A green above 150 or a red below 100 can therefore come only
      // from the embossed edges, which is why both counts are zero before it is turned on.
      if (c.g > 150) ++light;
      if (c.r < 100) ++dark;
    }
    return std::pair{light, dark};
  };
  const auto [plainLight, plainDark] = count(shoot());
  EXPECT_EQ(plainLight, 0);
  EXPECT_EQ(plainDark, 0);
  text.setEmbossed(true);
  const auto [light, dark] = count(shoot());
  EXPECT_GT(light, 20);
  EXPECT_GT(dark, 20);
}

TEST_F(SdlBackendTest, MissingFontIsReportedOnceAndEstimated) {
  start(320, 480);
  const TextSize s = backend->measurer().measure("Nofont", 10, "abcd");
  // Without a font the width is estimated at 0.55 of the size for each character, here 0.55 * 10 *
  // 4 = 22, and the height at 1.2 times the size.
  EXPECT_DOUBLE_EQ(s.w, 0.55 * 10 * 4);
  EXPECT_DOUBLE_EQ(s.h, 12);
  // Asking at another size, and drawing a text in the same font below, must not add a second line
  // to the log.
  backend->measurer().measure("Nofont", 20, "abcd");
  auto& text = stage.sceneLayer().insert(assets.newText("abcd", "Nofont", 20));
  text.setAnchor(0, 0);
  shoot();
  const auto& lines = log.history();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Nofont.ttf"), std::string::npos) << lines[0];
}

// After each kind of change, the frame drawn from the damage alone is the full redraw.
TEST_F(SdlBackendTest, IncrementalFramesShowEveryKindOfChange) {
  writeImage("solid.png", 32, 32, [](int x, int) { return Color{static_cast<std::uint8_t>(x * 8), 90, 200, 255}; });
  writeImage("soft.png", 16, 16, [](int x, int y) { return Color{250, 250, 50, static_cast<std::uint8_t>(x * y)}; });
  // Plain pointers to nodes the stage owns, for the changes to act on. A change that takes a node
  // out also has to clear its pointer here, as the one for `soft` does.
  struct Scene {
    Group* moving;
    Rect* box;
    Image* cover;
    Image* soft;
    Text* text;
  };
  struct Change {
    const char* name;
    std::function<void(Stage&, Scene&)> apply;
  };
  // The changes build on one another and run in this order: showing the group needs the hiding
  // before it, and nothing after the removal of `soft` may use that pointer. A new entry has to
  // suit the state left by the ones above it.
  const std::vector<Change> changes = {
      {"move a box over the text", [](Stage&, Scene& s) { s.box->setPosition(65, 248); }},
      {"move a group", [](Stage&, Scene& s) { s.moving->setPosition(-30, 40); }},
      {"fade a group", [](Stage&, Scene& s) { s.moving->setAlpha(0.4); }},
      {"hide a group", [](Stage&, Scene& s) { s.moving->setVisible(false); }},
      {"show it again", [](Stage&, Scene& s) { s.moving->setVisible(true); }},
      {"turn and stretch a picture", [](Stage&, Scene& s) { s.soft->setRotation(33); s.soft->setScale(2.3); }},
      {"change a line of text", [](Stage&, Scene& s) { s.text->setText("a longer line"); }},
      {"raise a child", [](Stage&, Scene& s) { s.moving->toFront(*s.box); }},
      {"move under an opaque cover", [](Stage&, Scene& s) { s.box->setPosition(205, 305); }},
      {"move the cover away", [](Stage&, Scene& s) { s.cover->setPosition(10, 10); }},
      {"take a child out", [](Stage&, Scene& s) { s.moving->remove(*s.soft); s.soft = nullptr; }},
      {"empty a group", [](Stage& st, Scene&) { st.guiLayer().removeAll(); }},
      {"redraw everything", [](Stage& st, Scene&) { st.root().invalidate(); }},
  };
  // At 333 x 500 a content unit is about 1.04 pixels, so edges fall between pixels, where damage
  // that is cut a pixel too small would leave a stale line.
  start(333, 500);
  Scene s{};
  addRect(stage.sceneLayer(), 0, 0, 320, 480, {30, 30, 60, 255});
  s.moving = &stage.sceneLayer().insert(std::make_unique<Group>());
  s.box = &addRect(*s.moving, 40, 60, 50, 30, {200, 40, 40, 255});
  s.box->setCornerRadius(6);
  s.soft = &addImage(*s.moving, "soft.png", 100, 100, 30, 30);
  s.text = &s.moving->insert(assets.newText("seven", "Harrowprint", 20));
  s.text->setPosition(60, 250);
  s.cover = &addImage(stage.sceneLayer(), "solid.png", 180, 280, 100, 100);
  addRect(stage.guiLayer(), 20, 400, 280, 50, {250, 250, 250, 128});
  std::vector<std::uint32_t> shown, full;
  int w = 0, h = 0, fw = 0, fh = 0;
  backend->present(stage);
  // The dirty marks are cleared after each present, so that the next one has only its own change
  // to go by. Without this, leftover damage could hide a change that marks too little.
  stage.clearDirty();
  for (const Change& c : changes) {
    c.apply(stage, s);
    backend->present(stage);
    stage.clearDirty();
    ASSERT_TRUE(backend->shownFrame(shown, w, h)) << c.name;
    // The shown frame was built up over all the presents so far, while this one is drawn anew from
    // the stage. Both must agree in every bit, or something stale is left on the screen.
    ASSERT_TRUE(backend->fullFrame(stage, full, fw, fh)) << c.name;
    ASSERT_EQ(w, 333);
    ASSERT_EQ(h, 500);
    ASSERT_EQ(fw, w);
    ASSERT_EQ(fh, h);
    std::size_t stale = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) stale += shown[i] != full[i] ? 1 : 0;
    EXPECT_EQ(stale, 0u) << c.name;
  }
}

// A screen sliding in or out moves by whole pixels from where it rests, baked parts and all,
// so that what is baked inside is copied as it was made at rest, never resampled.
TEST_F(SdlBackendTest, SlidingScreenMovesByWholePixelsFromItsRest) {
  writeImage("pattern.png", 30, 30, [](int x, int y) {
    return Color{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 90,
                 static_cast<std::uint8_t>(120 + 4 * y)};
  });
  start(640, 960);  // two pixels a unit
  // One flat colour under everything. The ground itself does not move with the screen, and only
  // because it looks the same everywhere can a moved frame be compared with a shifted copy of the
  // resting one.
  addRect(stage.sceneLayer(), 0, 0, 320, 480, {30, 30, 60, 255});
  Group& screen = stage.sceneLayer().insert(std::make_unique<Group>());
  Group& board = screen.insert(std::make_unique<Group>());
  board.setBaked(true);
  Rect& square = addRect(board, 20.25, 50.3, 61.3, 40.6, {});
  square.setGradient({250, 200, 0, 255}, {0, 80, 255, 255});
  square.setCornerRadius(9);
  square.setStroke({255, 255, 255, 255}, 3);
  Image& picture = addImage(board, "pattern.png", 100.3, 60.6, 45.5, 45.5);
  picture.setRotation(12);
  // Drawn in its parts beside the baked group.
  Rect& loose = addRect(screen, 150.3, 200.7, 80.4, 30.2, {200, 40, 40, 200});
  loose.setCornerRadius(5);

  std::vector<std::uint32_t> shown, full;
  int w = 0, h = 0;
  // Presents the stage, checks that the frame drawn from damage equals the full redraw, and
  // returns a copy of it, since `shown` is filled again on the next call.
  auto frame = [&](const char* when) {
    backend->present(stage);
    stage.clearDirty();
    EXPECT_TRUE(backend->shownFrame(shown, w, h)) << when;
    int fw = 0, fh = 0;
    EXPECT_TRUE(backend->fullFrame(stage, full, fw, fh)) << when;
    std::size_t stale = 0;
    for (std::size_t i = 0; i < shown.size() && i < full.size(); ++i) stale += shown[i] != full[i] ? 1 : 0;
    EXPECT_EQ(stale, 0u) << when;
    return shown;
  };
  // Pixels of `got` that are not the rest frame moved right by `k`, where both have them.
  auto offFromRest = [&](const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& rest, int k) {
    // A column x in the moved frame is compared with x - k at rest, leaving out columns that have
    // no partner. For k = 21 that means columns 21 to 639 against 0 to 618, and for k = -16
    // columns 0 to 623 against 16 to 639.
    std::size_t off = 0;
    for (int y = 0; y < h; ++y)
      for (int x = std::max(0, k); x < std::min(w, w + k); ++x)
        off += got[static_cast<std::size_t>(y) * w + x] != rest[static_cast<std::size_t>(y) * w + x - k] ? 1 : 0;
    return off;
  };

  const std::vector<std::uint32_t> unmarked = frame("at rest, not sliding");
  screen.setSlideRest(Point{});
  const std::vector<std::uint32_t> rest = frame("at rest");
  EXPECT_EQ(rest, unmarked) << "marking the rest moved the resting screen";
  struct Step {
    double x;
    int pixels;  // the whole pixels it lies from rest
  };
  // At two pixels a unit the offset is rounded to the nearest pixel: 10.3 is 20.6 and gives 21,
  // 0.2 is 0.4 and gives 0, -7.77 is -15.54 and gives -16, and -0.26 is -0.52 and gives -1.
  for (const Step step : {Step{10.3, 21}, Step{0.2, 0}, Step{-7.77, -16}, Step{33.01, 66}, Step{-0.26, -1}}) {
    screen.setX(step.x);
    const std::string when = "slid to " + std::to_string(step.x);
    EXPECT_EQ(offFromRest(frame(when.c_str()), rest, step.pixels), 0u) << when;
  }
  screen.setX(0);
  EXPECT_EQ(frame("back at rest"), rest);
  // Unmarked, the same move lands between pixels: the comparison above sees that.
  screen.setSlideRest(std::nullopt);
  screen.setX(10.3);
  EXPECT_GT(offFromRest(frame("moved, not sliding"), rest, 21), 0u);
}

// A screen just built has its baked parts made when it is prepared, before its first frame.
TEST_F(SdlBackendTest, PreparingAStageBakesWhatIsBakedInIt) {
  start(640, 960);
  addRect(stage.sceneLayer(), 0, 0, 320, 480, {30, 30, 60, 255});
  backend->present(stage);
  stage.clearDirty();
  // Counted after a first present, so that the difference taken below covers just what prepare()
  // bakes.
  const std::size_t before = backend->bakedBytes();
  Group& board = stage.sceneLayer().insert(std::make_unique<Group>());
  board.setBaked(true);
  addRect(board, 20.5, 40.25, 100, 50, {250, 200, 0, 255}).setCornerRadius(8);
  Group& hidden = stage.sceneLayer().insert(std::make_unique<Group>());
  hidden.setBaked(true);
  hidden.setVisible(false);
  addRect(hidden, 0, 0, 300, 400, {0, 200, 0, 255});
  backend->prepare(stage);
  // The shown group's picture, about 200 x 100 pixels, and nothing for the hidden one.
  const std::size_t made = backend->bakedBytes() - before;
  // At two pixels a unit the shown box is 200 x 100 pixels, 80000 bytes at four each. The upper
  // bound of 105600 leaves room for a margin, but not for the hidden 300 x 400 group, which would
  // add nearly two million.
  EXPECT_GE(made, 200u * 100 * 4);
  EXPECT_LT(made, 220u * 120 * 4);
  std::vector<std::uint32_t> shown, full;
  int w = 0, h = 0;
  backend->present(stage);
  stage.clearDirty();
  ASSERT_TRUE(backend->shownFrame(shown, w, h));
  ASSERT_TRUE(backend->fullFrame(stage, full, w, h));
  EXPECT_EQ(shown, full);
}

// The window's own surface is drawn from damage only; a resize or a lost renderer brings
// the whole frame back at the window's pixel size, letterboxed.
TEST_F(SdlBackendTest, ResizeAndRendererResetsRedrawTheWholeWindow) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");  // a window that shows nowhere
  start(480, 720, false);
  Rect& r = addRect(stage.sceneLayer(), 30, 40, 100, 80, {200, 40, 40, 255});
  r.setGradient({200, 40, 40, 255}, {40, 40, 200, 255});
  SDL_Window* window = nullptr;
  // The backend does not hand out its window, so it is looked up through SDL, which numbers
  // windows from 1 upward. Earlier tests in the same process may have used the first numbers,
  // hence the search.
  for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  std::vector<std::uint32_t> shown, full;
  // Plays one turn of a window loop: take the events, mark the whole stage dirty if a redraw is
  // asked for, present, clear the marks. Then the shown frame must have the given size and equal a
  // full redraw.
  auto expectWhole = [&](int w, int h, const char* after) {
    std::vector<InputEvent> got;
    backend->waitEvents(0, got);
    for (const InputEvent& ev : got)
      if (ev.kind == InputEvent::Kind::Redraw) stage.root().invalidate();
    backend->present(stage);
    stage.clearDirty();
    int sw = 0, sh = 0, fw = 0, fh = 0;
    ASSERT_TRUE(backend->shownFrame(shown, sw, sh)) << after;
    ASSERT_TRUE(backend->fullFrame(stage, full, fw, fh)) << after;
    EXPECT_EQ(sw, w) << after;
    EXPECT_EQ(sh, h) << after;
    EXPECT_EQ(fw, w) << after;
    EXPECT_EQ(fh, h) << after;
    EXPECT_TRUE(shown == full) << after;
  };
  expectWhole(480, 720, "the first frame");
  r.setPosition(90, 200);
  expectWhole(480, 720, "a move");
  // A taller window keeps the screen's shape: the content is 300 x 450 between dark bars.
  SDL_SetWindowSize(window, 300, 700);
  // The content keeps the 480 to 720 shape, so a width of 300 allows a height of 300 * 720 / 480 =
  // 450. The remaining rows of the 700 are bars and not part of the frame that is returned.
  expectWhole(300, 450, "a resize");
  for (Uint32 type : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
    SDL_Event e{};
    e.type = type;
    // SDL sends these events itself when a renderer loses its textures. Here they are only pushed,
    // and the next turn must answer them with a whole frame. A result of 1 means the event was
    // queued and not filtered out.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    expectWhole(300, 450, type == SDL_RENDER_TARGETS_RESET ? "lost render targets" : "a lost device");
  }
}

TEST_F(SdlBackendTest, ScreenshotIntoAMissingFolderFailsClearly) {
  start(320, 480);
  std::string error;
  const fs::path file = dir / "no" / "such" / "shot.png";
  EXPECT_FALSE(backend->screenshot(stage, file, error));
  EXPECT_NE(error.find((dir / "no" / "such").string()), std::string::npos) << error;
  // The missing folder must not be created along the way either, for then the file could exist.
  EXPECT_FALSE(fs::exists(file));
}

// A file-size limit stands in for a full disk: writes past it fail with EFBIG instead of a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal is ignored before the limit is lowered. Its default action would end the test
    // program at the first write past the limit.
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard one stays as it was, so the destructor may raise
    // the soft limit again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit saved_{};
  void (*oldSignal_)(int) = nullptr;
};

TEST_F(SdlBackendTest, ScreenshotThatCannotBeWrittenWholeFailsAndLeavesNothingBehind) {
  start(640, 960);
  stage.sceneLayer().insert(std::make_unique<Rect>(320, 480));
  const fs::path kept = dir / "kept.png";
  std::ofstream(kept) << "the earlier screenshot";
  // Listed after the earlier screenshot is written, so that it belongs to the expected names, and
  // sorted because a folder is listed in no particular order.
  const auto before = [&] {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
  }();
  for (const fs::path& file : {dir / "new.png", kept}) {
    SCOPED_TRACE(file);
    std::string error;
    {
      // The limit lasts for this block only, so that the test's own later writes are not cut
      // short. The picture must come to more than 1024 bytes as a PNG for the limit to take
      // effect.
      FileSizeLimit limit(1024);
      EXPECT_FALSE(backend->screenshot(stage, file, error));
    }
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    std::vector<fs::path> after;
    for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "no partial or temporary file";
  }
  std::ifstream in(kept);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the earlier screenshot");

  std::string error;
  // This device can be opened but refuses every write as if the disk were full. Afterwards it must
  // still be a device: a finished file moved over its name would have replaced it.
  EXPECT_FALSE(backend->screenshot(stage, "/dev/full", error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  // And with room again the same name is written whole.
  EXPECT_TRUE(backend->screenshot(stage, kept, error)) << error;
  EXPECT_TRUE(readPng(kept, error).has_value()) << error;
}

TEST_F(SdlBackendTest, WindowRunPresentsAndShootsAtTheScreenSize) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");  // a window that shows nowhere
  // The options are filled in by hand because start() makes the window as large as the screen.
  // Here the window is 300 x 500, and the screenshot must still come out at 640 x 960.
  BackendOptions o;
  o.headless = false;
  o.screenWidth = 640;
  o.screenHeight = 960;
  o.windowWidth = 300;
  o.windowHeight = 500;
  std::string error;
  backend = makeSdlBackend(o, assets, log, error);
  ASSERT_NE(backend, nullptr) << error;
  screenW_ = 640;
  screenH_ = 960;
  addRect(stage.sceneLayer(), 0, 0, 160, 480, {0, 0, 255, 255});
  backend->present(stage);
  std::vector<InputEvent> events;
  backend->waitEvents(5, events);
  for (const auto& ev : events) EXPECT_NE(ev.kind, InputEvent::Kind::Quit);
  const PixelImage img = shoot();
  EXPECT_TRUE(near(at(img, 80, 240), {0, 0, 255, 255}));
  EXPECT_TRUE(near(at(img, 240, 240), {0, 0, 0, 255}));
}

// ---- sound and links ----

// A plain 16-bit PCM WAV file of `samples` silent frames.
void writeWav(const fs::path& file, int samples) {
  // One channel at 22050 Hz, so the 2205 samples used below last a tenth of a second.
  testing::writeWav(file, std::vector<std::int16_t>(static_cast<std::size_t>(samples), 0), 1, 22050);
}

TEST_F(SdlBackendTest, AudioDeviceLoadsCuesAndRefusesBadFiles) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto device = makeSdlAudioDevice(log);
  ASSERT_NE(device, nullptr) << (log.history().empty() ? "" : log.history().back());
  writeWav(dir / "cue.wav", 2205);
  // The name promises a sound but the content is none, so the refusal has to come from the
  // content.
  std::ofstream(dir / "junk.mp3") << "not a sound";
  EXPECT_TRUE(device->load(dir / "cue.wav"));
  EXPECT_FALSE(device->load(dir / "junk.mp3"));
  EXPECT_FALSE(device->load(dir / "absent.mp3"));
  device->play(dir / "cue.wav", 0.5);
  device->play(dir / "absent.mp3", 1.0);  // nothing to play, and no harm
}

// A FIFO or a file far longer than any sound is refused without waiting or reading it.
TEST_F(SdlBackendTest, AudioDeviceRefusesAFifoAndAnOverlongFileWithoutWaiting) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  writeWav(dir / "long.wav", 2205);
  // The file begins as a proper WAV and is then stretched to a gigabyte, so that its length is the
  // only thing against it.
  fs::resize_file(dir / "long.wav", std::uintmax_t{1} << 30);
  // Opening a FIFO that nobody writes to can block without end. In a child, the alarm turns such a
  // hang into a failed test after 20 seconds.
  const std::string result = testing::inChild([&]() -> std::string {
    ::alarm(20);
    auto device = makeSdlAudioDevice(log);
    if (device == nullptr) return "no device";
    if (device->load(dir / "fifo.wav")) return "took a FIFO";
    if (device->load(dir / "long.wav")) return "took a file of a gigabyte";
    // Playing the refused FIFO must not wait on it either.
    device->play(dir / "fifo.wav", 1.0);
    return "";
  });
  EXPECT_EQ(result, "");
}

TEST_F(SdlBackendTest, WithoutASoundDeviceTheGameGoesOnSilently) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto device = makeSdlAudioDevice(log);
  // The caller gets a null device and one line in the log, which is how it learns that there will
  // be no sound.
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_EQ(log.history()[0].rfind("sound is off: ", 0), 0u) << log.history()[0];
}

TEST_F(SdlBackendTest, UrlOpenerNeedsXdgOpen) {
  ScopedEnv path("PATH", "");
  auto opener = makeSdlUrlOpener(log);
  // A missing program is an ordinary false, and the log names what was looked for.
  EXPECT_FALSE(opener("https://example.com/"));
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_NE(log.history()[0].find("xdg-open"), std::string::npos);
}

TEST_F(SdlBackendTest, UrlOpenerHandsTheLinkOverUntouched) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  const fs::path got = dir / "got.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (dir / "part").string() << "\" && mv \"" << (dir / "part").string()
           << "\" \"" << got.string() << "\"\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The test's folder comes first so that its xdg-open is the one found. The system folders stay
  // because the script needs mv.
  ScopedEnv path("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
  // The link holds a space, an ampersand and a command substitution. Passed through a shell, it
  // would be split or would create the file `ran`; passed as one argument, it arrives unchanged.
  const std::string url = "https://example.com/a b?x=1&y=$(touch " + (dir / "ran").string() + ")";
  auto opener = makeSdlUrlOpener(log);
  EXPECT_TRUE(opener(url));
  // The opener may return before the program has finished, so the file is waited for, up to 500 *
  // 10 ms = 5 seconds. If it does not come, the comparison below fails.
  for (int i = 0; i < 500 && !fs::exists(got); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(got);
  const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(received, url);
  EXPECT_FALSE(fs::exists(dir / "ran"));
  EXPECT_TRUE(log.history().empty());
}

}  // namespace
}  // namespace zorbel::engine
