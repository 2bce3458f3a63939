// The drawing and input backend interface (a window or nothing) and its options.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/display/text.hpp"

namespace zorbel::engine {

class Stage;
class Assets;
class Log;

// What the window system says happened to the window.
enum class WindowChange { Minimized, Restored, FocusLost, FocusGained, Resized };

struct InputEvent {
  enum class Kind { Touch, Quit, Redraw, Key, Pad, Window };
  Kind kind = Kind::Touch;
  TouchPhase phase = TouchPhase::Began;
  double x = 0;  // content coordinates
  double y = 0;
  int id = 0;
  // Key: a chord such as "Ctrl+Q" (key names as SDL spells them), down or up, repeated or not.
  // Pad: a controller button ("dpad-up", "a", "b" ...). Window: the change, and the new size.
  std::string key;
  bool down = true;
  bool repeat = false;
  WindowChange window = WindowChange::Restored;
  int width = 0, height = 0;

  InputEvent(Kind k = Kind::Touch, TouchPhase p = TouchPhase::Began, double px = 0, double py = 0, int touchId = 0)
      : kind(k), phase(p), x(px), y(py), id(touchId) {}
};

// Where the content lies in a window, in that window's pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the screen's aspect that fits the window, centred: the bars
// beside or above it show the background, so nothing is stretched or sheared.
PixelRect letterbox(int windowW, int windowH, int screenW, int screenH);

struct WindowInfo {
  int w = 0, h = 0;  // in window points
  bool fullscreen = false;
  PixelRect content;  // in window points
};

struct BackendOptions {
  bool headless = false;
  int screenWidth = 640;   // device pixels the 320 x 480 content is stretched to
  int screenHeight = 960;
  int windowWidth = 0;     // 0: the screen size, shrunk to fit the desktop
  int windowHeight = 0;
  std::string title;        // the window title, given by the game
  std::string windowClass;  // the X11 class and Wayland app id, given by the game; empty: SDL's own
  std::filesystem::path iconFile;  // the window's icon (PNG); empty: none
  bool softwareRenderer = false;
  // Every frame drawn in full, with no damage tracking (to check the incremental drawing).
  bool fullRedraw = false;
  bool fullscreen = false;
  // Without a GPU, blend with SDL's own loops instead of the compositor (to compare the two).
  bool sdlBlits = false;
};

// Where the stage is drawn and input comes from: a window, or nothing at all.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const TextMeasurer& measurer() const = 0;
  // Draws what changed on the stage into the window and shows it; headless, into an
  // offscreen frame of the (virtual) window's letterboxed content.
  virtual void present(Stage& stage) = 0;
  // Draws the stage offscreen at the screen size and writes it as a PNG.
  virtual bool screenshot(Stage& stage, const std::filesystem::path& file, std::string& error) = 0;
  // The frame as the last present left it, 0xRRGGBB a pixel, row by row; false before the
  // first frame or where the frame cannot be read back (a GPU window).
  virtual bool shownFrame(std::vector<std::uint32_t>& pixels, int& w, int& h) = 0;
  // Decodes and prepares every picture the stage would draw now, so that its first frame
  // decodes nothing (a scene just built).
  virtual void prepare(Stage& /*stage*/) {}
  // Decodes these pictures (drawn later, as an explosion's frames) for the frames to come.
  virtual void prepare(const std::vector<std::string>& /*files*/) {}
  // Bytes held by the shown frames' baked groups and prepared pictures.
  virtual std::size_t bakedBytes() const { return 0; }
  // The whole (virtual) window as the last present left it, the bars around the content
  // included, and where the content lies in it; false where it cannot be read back.
  virtual bool shownWindow(std::vector<std::uint32_t>& /*pixels*/, int& /*w*/, int& /*h*/, PixelRect& /*content*/) {
    return false;
  }
  // The stage drawn now in full from nothing, at the size of the shown frame.
  virtual bool fullFrame(Stage& stage, std::vector<std::uint32_t>& pixels, int& w, int& h) = 0;
  // Waits at most timeoutMs for input and appends what arrived.
  virtual void waitEvents(double timeoutMs, std::vector<InputEvent>& out) = 0;
  // Monotonic real time in milliseconds.
  virtual double realTimeMs() const = 0;
  // The window's size and where the content lies in it; headless, a window of the screen's size.
  virtual WindowInfo window() const = 0;
  virtual void setFullscreen(bool on) = 0;
  // Takes a new window size as the window system would give it (headless: only remembered).
  virtual void resizeWindow(int w, int h) = 0;

  // One turn of a window loop: given the input that came, it answers how long the loop may
  // wait for more before the next turn (ms), or nothing to end.
  using Turn = std::function<std::optional<double>(const std::vector<InputEvent>& input)>;
  // Runs turns until one answers nothing and returns the exit status. Here: a loop that
  // waits for input between turns; a backend whose platform owns the loop runs them from it.
  virtual int drive(const Turn& turn);
  // Whether the app may end itself (a key that quits); a page's tab is the browser's.
  virtual bool mayQuit() const { return true; }
};

// The SDL backend; on failure returns nullptr and says why in `error`.
std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options, Assets& assets, Log& log, std::string& error);

}  // namespace zorbel::engine
