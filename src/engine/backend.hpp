#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/display/text.hpp"

namespace zorbel::engine {

class Stage;
class Assets;
class Log;

struct InputEvent {
  enum class Kind { Touch, Quit, Redraw };
  Kind kind = Kind::Touch;
  TouchPhase phase = TouchPhase::Began;
  double x = 0;  // content coordinates
  double y = 0;
  int id = 0;
};

struct BackendOptions {
  bool headless = false;
  int screenWidth = 640;   // device pixels the 320 x 480 content is stretched to
  int screenHeight = 960;
  int windowWidth = 0;     // 0: the screen size, shrunk to fit the desktop
  int windowHeight = 0;
  std::string title;  // the window title, given by the game
  bool softwareRenderer = false;
  // Every frame drawn in full, with no damage tracking (to check the incremental drawing).
  bool fullRedraw = false;
};

// Where the stage is drawn and input comes from: a window, or nothing at all.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const TextMeasurer& measurer() const = 0;
  // Draws what changed on the stage into the window and shows it; headless, into an
  // offscreen frame at the window size (the screen size when none is given).
  virtual void present(Stage& stage) = 0;
  // Draws the stage offscreen at the screen size and writes it as a PNG.
  virtual bool screenshot(Stage& stage, const std::filesystem::path& file, std::string& error) = 0;
  // The frame as the last present left it, 0xRRGGBB a pixel, row by row; false before the
  // first frame or where the frame cannot be read back (a GPU window).
  virtual bool shownFrame(std::vector<std::uint32_t>& pixels, int& w, int& h) = 0;
  // The stage drawn now in full from nothing, at the size of the shown frame.
  virtual bool fullFrame(Stage& stage, std::vector<std::uint32_t>& pixels, int& w, int& h) = 0;
  // Waits at most timeoutMs for input and appends what arrived.
  virtual void waitEvents(double timeoutMs, std::vector<InputEvent>& out) = 0;
  // Monotonic real time in milliseconds.
  virtual double realTimeMs() const = 0;
};

// The SDL backend; on failure returns nullptr and says why in `error`.
std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options, Assets& assets, Log& log, std::string& error);

}  // namespace zorbel::engine
