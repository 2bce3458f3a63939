// The SDL backend: window or offscreen surface, event translation, presenting frames.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <system_error>

#include "engine/assets.hpp"
#include "engine/backend.hpp"
#include "engine/display/stage.hpp"
#include "engine/log.hpp"
#include "engine/sdl/image_file.hpp"
#include "engine/sdl/png_file.hpp"
#include "engine/sdl/sdl_fonts.hpp"
#include "engine/sdl/sdl_handles.hpp"
#include "engine/sdl/sdl_painter.hpp"
#include "engine/sdl/canvas_web.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace zorbel::engine {

namespace {

using namespace sdl;

// ---- the graphics device ----

// Whether the machine has a graphics device at all; without one every OpenGL is Mesa's
// software rasteriser, and SDL's own software renderer is much cheaper.
bool hasGpuDevice() {
#ifdef __linux__
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    (void)entry;
    return true;
  }
  return false;
#elif defined(__EMSCRIPTEN__)
  // The page's 2D canvas takes the compositor's damaged boxes; WebGL would draw every
  // frame in full, and without a GPU the browser runs it on the CPU.
  return false;
#else
  return true;
#endif
}

// The GL_RENDERER string of the current OpenGL context, empty when there is none.
std::string glRendererName() {
  using GetString = const unsigned char* (*)(unsigned int);
  void* proc = SDL_GL_GetProcAddress("glGetString");
  if (proc == nullptr) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = reinterpret_cast<GetString>(proc)(kGlRenderer);
  return name == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(name));
}

bool isSoftwareGl(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// Restores a hint this backend forced, once SDL no longer needs it.
struct HintReset {
  const char* name = nullptr;
  ~HintReset() {
    if (name != nullptr) SDL_ResetHint(name);
  }
};

// ---- the backend ----

class SdlBackend final : public Backend {
 public:
  SdlBackend(const BackendOptions& options, Assets& assets, Log& log)
      : options_(options), assets_(assets), log_(log), fonts_(assets), measurer_(fonts_) {}
#ifdef __EMSCRIPTEN__
  ~SdlBackend() override {
    if (driving_ == this) driving_ = nullptr;
  }
#endif

  bool start(std::string& error) {
    if (options_.headless) {
      // Headless runs are driven by a script: Ctrl-C must end them, not queue a quit nobody reads.
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      const char* env = SDL_getenv("SDL_VIDEODRIVER");
      const std::string driver = env == nullptr ? "" : env;
      if (driver != "dummy" && driver != "offscreen") {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        hintReset_.name = SDL_HINT_VIDEODRIVER;
      }
    }
    video_.emplace(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!video_->ok()) {
      error = options_.headless ? "cannot start SDL (" + lastError() + ")" : noDisplay(lastError());
      return false;
    }
    if (!options_.headless && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
      // With no windowing system SDL quietly picks a driver that shows nothing.
      const std::string driver = SDL_GetCurrentVideoDriver() == nullptr ? "" : SDL_GetCurrentVideoDriver();
      if (driver == "offscreen" || driver == "dummy") {
        error = noDisplay("SDL found no windowing system");
        return false;
      }
    }
    ttf_.emplace();
    if (!ttf_->ok()) {
      error = "cannot start text drawing (" + lastError() + ")";
      return false;
    }
    if (!options_.headless && !openWindow(error)) return false;
    return true;
  }

  const TextMeasurer& measurer() const override { return measurer_; }

  void present(Stage& stage) override {
    if (renderer_) {
      // A GPU redraws everything: its back buffer holds nothing from the last frame.
      int w = 0, h = 0;
      if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0 || w <= 0 || h <= 0) return;
      // The content keeps the screen's shape; the clear leaves the bars around it dark.
      const PixelRect c = letterbox(w, h, options_.screenWidth, options_.screenHeight);
      const SDL_Rect viewport{c.x, c.y, c.w, c.h};
      SDL_RenderSetViewport(renderer_.get(), &viewport);
      painter_->drawStage(stage, c.w, c.h);
      SDL_RenderPresent(renderer_.get());
      startPads();
      return;
    }
    SDL_Surface* target = nullptr;
    PixelRect content;
    if (window_) {
#ifdef __EMSCRIPTEN__
      target = canvasFrame();
#else
      target = SDL_GetWindowSurface(window_.get());
#endif
      if (target != nullptr) content = letterbox(target->w, target->h, options_.screenWidth, options_.screenHeight);
    } else if (options_.headless) {
      // Headless, the frame is the whole virtual window, bars and all, as a window's surface is.
      const auto [ww, wh] = headlessWindow();
      content = letterbox(ww, wh, options_.screenWidth, options_.screenHeight);
      if (content.w > 0 && (!frames_.own || frames_.own->w != ww || frames_.own->h != wh))
        frames_.own.reset(SDL_CreateRGBSurfaceWithFormat(0, ww, wh, 32, SDL_PIXELFORMAT_RGB888));
      target = frames_.own.get();
    }
    if (target == nullptr || content.w <= 0 || content.h <= 0) return;
    const std::vector<SDL_Rect>* rects = drawDamage(stage, *target, content);
    if (rects != nullptr && window_ && !rects->empty()) {
#ifdef __EMSCRIPTEN__
      web::showBoxes(*target, *rects, canvasPixels_);
#else
      SDL_UpdateWindowSurfaceRects(window_.get(), rects->data(), static_cast<int>(rects->size()));
#endif
    }
    startPads();
  }

  bool shownFrame(std::vector<std::uint32_t>& pixels, int& w, int& h) override {
    if (frames_.target == nullptr || frames_.fresh) return false;
    return readPixels(*frames_.target, frames_.content, pixels, w, h);
  }

  std::size_t bakedBytes() const override {
    return frames_.painter ? frames_.painter->layerBytes() + frames_.painter->preparedBytes() : 0;
  }

  void prepare(Stage& stage) override {
    if (frames_.painter) frames_.painter->prepare(stage);
  }
  void prepare(const std::vector<std::string>& files) override {
    if (frames_.painter) frames_.painter->prepare(files);
  }

  bool shownWindow(std::vector<std::uint32_t>& pixels, int& w, int& h, PixelRect& content) override {
    if (frames_.target == nullptr || frames_.fresh) return false;
    content = frames_.content;
    return readPixels(*frames_.target, PixelRect{0, 0, frames_.target->w, frames_.target->h}, pixels, w, h);
  }

  bool fullFrame(Stage& stage, std::vector<std::uint32_t>& pixels, int& w, int& h) override {
    if (frames_.target == nullptr) return false;
    const int fw = frames_.content.w, fh = frames_.content.h;
    if (!check_.painter || check_.surface->w != fw || check_.surface->h != fh) {
      std::string error;
      if (!openOffscreen(check_, fw, fh, error)) return false;
    }
    check_.painter->drawStage(stage, fw, fh);
    SDL_RenderFlush(check_.renderer.get());
    return readPixels(*check_.surface, PixelRect{0, 0, fw, fh}, pixels, w, h);
  }

  WindowInfo window() const override {
    WindowInfo info;
    if (window_) {
      SDL_GetWindowSize(window_.get(), &info.w, &info.h);
      info.fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
    } else {
      info.w = virtualWindow_.first;
      info.h = virtualWindow_.second;
    }
    info.content = letterbox(info.w, info.h, options_.screenWidth, options_.screenHeight);
    return info;
  }

  void setFullscreen(bool on) override {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }

  void resizeWindow(int w, int h) override {
    if (window_) return;  // a real window has been resized already; the next frame draws it
    virtualWindow_ = {std::max(1, w), std::max(1, h)};
  }

  bool screenshot(Stage& stage, const std::filesystem::path& file, std::string& error) override {
    const auto folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      error = "cannot write " + file.string() + ": the folder " + folder.string() + " does not exist";
      return false;
    }
    if (!shot_.painter && !openOffscreen(shot_, options_.screenWidth, options_.screenHeight, error)) return false;
    shot_.painter->drawStage(stage, options_.screenWidth, options_.screenHeight);
    SDL_RenderFlush(shot_.renderer.get());
    return savePngWhole(shot_.surface.get(), file, error);
  }

  void waitEvents(double timeoutMs, std::vector<InputEvent>& out) override {
    SDL_Event e;
    const int ms = static_cast<int>(std::lround(std::clamp(timeoutMs, 0.0, 60'000.0)));
    const bool got = (ms > 0 && window_) ? SDL_WaitEventTimeout(&e, ms) == 1 : SDL_PollEvent(&e) == 1;
    if (!got) return;
    translate(e, out);
    while (SDL_PollEvent(&e) == 1) translate(e, out);
  }

  double realTimeMs() const override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }

#ifdef __EMSCRIPTEN__
  // The browser owns the loop: one turn per animation frame, and one more at once after a
  // touch, click or key (see web::turnNow), so that what the game opens from it opens
  // inside the gesture's own handler, where pop-up blockers let it through.
  int drive(const Turn& turn) override {
    webTurn_ = turn;
    driving_ = this;
    // Never returns: the page's frames carry on after main, with main's stack kept.
    emscripten_set_main_loop_arg([](void* self) { static_cast<SdlBackend*>(self)->webTurn(); }, this, 0, 1);
    return 0;
  }
  bool mayQuit() const override { return false; }
  static void turnNow() {
    if (driving_ != nullptr) driving_->webTurn();
  }
#endif

 private:
  // ---- damage-only frames ----

  struct Offscreen {
    SurfacePtr surface;
    RendererPtr renderer;
    std::unique_ptr<Painter> painter;
  };

  // Incremental frames go to a surface that keeps its pixels (the window's own, or an
  // offscreen one headless). The compositor draws the damaged boxes straight into the
  // content of the target, clipped exactly; SDL's own loops draw them into a scratch
  // surface of the same size (a stretch of theirs ignores the clip), and only those boxes
  // are copied over. Either way only the boxes are shown.
  struct Frames {
    SDL_Surface* target = nullptr;  // the last drawn to
    void* pixels = nullptr;         // its pixels then: a new surface may take the old one's address
    PixelRect content;              // where in the target the stage goes (the rest is bars)
    SurfacePtr own;                 // headless target
    SurfacePtr scratch;             // the content's size, or the content of the target itself
    RendererPtr renderer;
    std::unique_ptr<Painter> painter;
    bool fresh = true;  // what the target holds is unknown: the next frame is drawn in full
    bool direct = false;  // no scratch frame could be made
    bool inPlace = false;  // the scratch is a view of the target's content
    SDL_Surface* drawnTo = nullptr;  // the target a direct renderer draws into
    void reset() {
      drawnTo = nullptr;
      painter.reset();
      renderer.reset();
      scratch.reset();
      inPlace = false;
      fresh = true;
    }
  };

#ifdef __EMSCRIPTEN__
  static inline SdlBackend* driving_ = nullptr;
  Turn webTurn_;
  std::vector<InputEvent> webInput_;
  std::vector<std::uint32_t> canvasPixels_;  // one box at a time, as the canvas wants it
  bool inTurn_ = false;
  bool ended_ = false;

  void webTurn() {
    if (inTurn_ || ended_ || !webTurn_) return;
    inTurn_ = true;
    webInput_.clear();
    waitEvents(0, webInput_);
    const std::optional<double> waitMs = webTurn_(webInput_);
    if (!waitMs) {
      ended_ = true;
      emscripten_cancel_main_loop();
      web::ended();
    } else {
      pace(*waitMs);
    }
    inTurn_ = false;
  }

  // A still screen sleeps until its next event is due, as the desktop's loop does, instead
  // of waking at every animation frame; input wakes it at once (the page calls turnNow).
  void pace(double waitMs) {
    constexpr double kFrameMs = 1000.0 / 60.0;
    // A controller's buttons send the page no events: they are read when the game wakes.
    constexpr double kPadPollMs = 50;
    if (!controllers_.empty()) waitMs = std::min(waitMs, kPadPollMs);
    const bool still = waitMs > 2 * kFrameMs;
    if (still) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, static_cast<int>(std::lround(waitMs)));
    else if (sleeping_) emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    if (still != sleeping_) web::sleeping(still);
    sleeping_ = still;
  }
  bool sleeping_ = false;

  // The frame drawn for the canvas: the window's size in CSS pixels times the device's pixel
  // ratio, so that a phone's screen gets every pixel it has.
  SDL_Surface* canvasFrame() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.25, 8.0);
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size("#canvas", &cw, &ch);
    if (cw != pw || ch != ph) {
      // SDL sets the canvas to CSS pixels on every resize; a new size also clears it.
      emscripten_set_canvas_element_size("#canvas", pw, ph);
      frames_.fresh = true;
    }
    if (!frames_.own || frames_.own->w != pw || frames_.own->h != ph)
      frames_.own.reset(SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGB888));
    return frames_.own.get();
  }
#endif

  // The window a headless run draws for: the virtual one ("window resized WxH").
  std::pair<int, int> headlessWindow() const { return virtualWindow_; }

  // Draws what changed into the content rectangle of `target`; the boxes shown (in the
  // target's pixels), or null when nothing could be drawn.
  const std::vector<SDL_Rect>* drawDamage(Stage& stage, SDL_Surface& target, const PixelRect& content) {
    const int w = content.w, h = content.h;
    const bool moved = content.x != frames_.content.x || content.y != frames_.content.y ||
                       content.w != frames_.content.w || content.h != frames_.content.h;
    if (frames_.target != &target || frames_.pixels != target.pixels || moved) {
      frames_.fresh = true;
      // A view of the old target's content must not outlive it.
      if (frames_.inPlace) frames_.reset();
    }
    frames_.target = &target;
    frames_.pixels = target.pixels;
    frames_.content = content;
    const bool fresh = frames_.fresh;
    if (fresh) {
      // The bars around the content are dark.
      SDL_FillRect(&target, nullptr, SDL_MapRGB(target.format, 0, 0, 0));
    }
    if (frames_.direct) return drawDirect(stage, target, content);
    if (!frames_.scratch || frames_.scratch->w != w || frames_.scratch->h != h ||
        frames_.scratch->format->format != target.format->format) {
      frames_.reset();
      if (!options_.sdlBlits && Compositor::suits(target) && target.format->BytesPerPixel == 4) {
        // The compositor clips exactly: it draws into the content of the target itself.
        auto* first = static_cast<Uint8*>(target.pixels) + content.y * target.pitch + content.x * 4;
        frames_.scratch.reset(
            SDL_CreateRGBSurfaceWithFormatFrom(first, w, h, 32, target.pitch, target.format->format));
        frames_.inPlace = frames_.scratch != nullptr;
      }
      if (!frames_.scratch)
        frames_.scratch.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, target.format->format));
      if (frames_.scratch) frames_.renderer.reset(SDL_CreateSoftwareRenderer(frames_.scratch.get()));
      if (!frames_.renderer) {
        // Without room for a scratch frame, frames are drawn in full straight into the target.
        log_.line("drawing: cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " scratch frame (" +
                  lastError() + "); every frame is drawn in full");
        frames_.reset();
        frames_.direct = true;
        return drawDirect(stage, target, content);
      }
      SDL_SetSurfaceBlendMode(frames_.scratch.get(), SDL_BLENDMODE_NONE);
      frames_.painter = std::make_unique<Painter>(frames_.renderer.get(), assets_, fonts_,
                                                 options_.sdlBlits ? nullptr : frames_.scratch.get());
    }
    const std::vector<SDL_Rect>& rects = frames_.painter->damage(stage, w, h, fresh || options_.fullRedraw);
    frames_.fresh = false;
    frames_.painter->drawBoxes(stage, rects);
    SDL_RenderFlush(frames_.renderer.get());
    shown_.clear();
    for (const SDL_Rect& r : rects) {
      SDL_Rect from = r, to{r.x + content.x, r.y + content.y, r.w, r.h};
      if (!frames_.inPlace) SDL_BlitSurface(frames_.scratch.get(), &from, &target, &to);
      shown_.push_back(to);
    }
    if (fresh) shown_.assign(1, SDL_Rect{0, 0, target.w, target.h});
    return &shown_;
  }

  // Draws the whole stage into the content of `target` with a renderer of its own.
  const std::vector<SDL_Rect>* drawDirect(Stage& stage, SDL_Surface& target, const PixelRect& content) {
    if (frames_.drawnTo != &target || !frames_.painter) {
      frames_.painter.reset();
      frames_.renderer.reset(SDL_CreateSoftwareRenderer(&target));
      if (!frames_.renderer) return nullptr;
      frames_.painter = std::make_unique<Painter>(frames_.renderer.get(), assets_, fonts_);
      frames_.drawnTo = &target;
    }
    const SDL_Rect viewport{content.x, content.y, content.w, content.h};
    SDL_RenderSetViewport(frames_.renderer.get(), &viewport);
    frames_.painter->drawStage(stage, content.w, content.h);
    SDL_RenderFlush(frames_.renderer.get());
    frames_.fresh = false;
    shown_.assign(1, SDL_Rect{0, 0, target.w, target.h});
    return &shown_;
  }

  // The pixels of `area` of `surface`, 0xRRGGBB each, row by row.
  static bool readPixels(SDL_Surface& surface, const PixelRect& area, std::vector<std::uint32_t>& pixels, int& w,
                         int& h) {
    if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x + area.w > surface.w ||
        area.y + area.h > surface.h)
      return false;
    SurfacePtr converted;
    SDL_Surface* s = &surface;
    if (surface.format->format != SDL_PIXELFORMAT_RGB888) {
      converted.reset(SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_RGB888, 0));
      if (!converted) return false;
      s = converted.get();
    }
    w = area.w;
    h = area.h;
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + (y + area.y) * s->pitch) + area.x;
      for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = row[x] & 0xFFFFFFu;
    }
    return true;
  }

  // ---- window and offscreen surface ----

  static std::string noDisplay(const std::string& reason) {
    return "no display available (" + reason + "): run with --headless, or under xvfb-run";
  }

  std::pair<int, int> windowSize() const {
    const int sw = options_.screenWidth > 0 ? options_.screenWidth : 320;
    const int sh = options_.screenHeight > 0 ? options_.screenHeight : 480;
    if (options_.windowWidth > 0 && options_.windowHeight > 0) return {options_.windowWidth, options_.windowHeight};
    if (options_.windowWidth > 0) return {options_.windowWidth, std::max(1, options_.windowWidth * sh / sw)};
    if (options_.windowHeight > 0) return {std::max(1, options_.windowHeight * sw / sh), options_.windowHeight};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return {sw, sh};
    // Leave room for the title bar, which the usable area does not count.
    constexpr int kDecoration = 48;
    const double fit = std::min({1.0, static_cast<double>(usable.w) / sw,
                                 static_cast<double>(std::max(100, usable.h - kDecoration)) / sh});
    return {std::max(1, static_cast<int>(sw * fit)), std::max(1, static_cast<int>(sh * fit))};
  }

  WindowPtr createWindow(std::string& error) {
    const auto [w, h] = windowSize();
    // The class the desktop entry's StartupWMClass names, whatever the program file is called.
    if (!options_.windowClass.empty()) {
      SDL_SetHint("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str());
      SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", options_.windowClass.c_str());
    }
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas by CSS; the pixels behind it are canvasFrame's.
    Uint32 flags = SDL_WINDOW_RESIZABLE;
#else
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    WindowPtr window(
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags));
    if (!window) {
      error = noDisplay(lastError());
      return window;
    }
    // A missing icon leaves the window manager's default: nothing to report.
    if (!options_.iconFile.empty()) {
      if (SurfacePtr icon = loadImage(options_.iconFile.string()); icon) SDL_SetWindowIcon(window.get(), icon.get());
    }
    return window;
  }

  bool openWindow(std::string& error) {
    bool software = options_.softwareRenderer || !hasGpuDevice();
    if (!software) {
      window_ = createWindow(error);
      if (!window_) return false;
      renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
      SDL_RendererInfo info{};
      if (renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name != nullptr &&
          std::string(info.name).rfind("opengl", 0) == 0 && isSoftwareGl(glRendererName())) {
        renderer_.reset();
      }
      if (!renderer_) {
        software = true;
        window_.reset();
      }
    }
    if (software) {
      // Present the software frame straight to the window instead of through an OpenGL texture.
      // Frames are drawn into the window's own surface, and only damaged boxes are shown.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      window_ = createWindow(error);
      if (!window_) return false;
#ifdef __EMSCRIPTEN__
      const bool canDraw = web::canvasReady();
#else
      const bool canDraw = SDL_GetWindowSurface(window_.get()) != nullptr;
#endif
      if (!canDraw) {
        error = "cannot draw in the window (" + lastError() + ")";
        return false;
      }
    }
    SDL_SetWindowMinimumSize(window_.get(), 80, 120);
    if (renderer_) painter_ = std::make_unique<Painter>(renderer_.get(), assets_, fonts_);
    return true;
  }

  bool openOffscreen(Offscreen& out, int w, int h, std::string& error) {
    if (w <= 0 || h <= 0) {
      error = "cannot take a screenshot of a " + std::to_string(w) + " x " + std::to_string(h) + " screen";
      return false;
    }
    Offscreen o;
    o.surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
    if (o.surface) o.renderer.reset(SDL_CreateSoftwareRenderer(o.surface.get()));
    if (!o.renderer) {
      error = "cannot draw offscreen at " + std::to_string(w) + " x " + std::to_string(h) + " (" + lastError() + ")";
      return false;
    }
    o.painter = std::make_unique<Painter>(o.renderer.get(), assets_, fonts_,
                                          options_.sdlBlits ? nullptr : o.surface.get());
    // A check frame and a screenshot bake what the tree holds now, so a kept picture that
    // missed a change shows as a difference.
    o.painter->setFreshLayers(true);
    out.painter.reset();
    out.renderer.reset();
    out.surface.reset();
    out = std::move(o);
    return true;
  }

  // ---- event translation ----

  InputEvent touch(TouchPhase phase, double x, double y, int id) const {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Touch;
    ev.phase = phase;
    ev.x = x;
    ev.y = y;
    ev.id = id;
    return ev;
  }

  // Window points to content units, through the letterboxed content rectangle.
  std::pair<double, double> toContent(double x, double y) const {
    const PixelRect c = window().content;
    if (c.w <= 0 || c.h <= 0) return {x, y};
    return {(x - c.x) * Stage::kContentWidth / c.w, (y - c.y) * Stage::kContentHeight / c.h};
  }
  static bool onContent(std::pair<double, double> p) {
    return p.first >= 0 && p.first < Stage::kContentWidth && p.second >= 0 && p.second < Stage::kContentHeight;
  }

  InputEvent windowChange(WindowChange change, int w = 0, int h = 0) const {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Window;
    ev.window = change;
    ev.width = w;
    ev.height = h;
    return ev;
  }

  static std::string chord(const SDL_KeyboardEvent& k) {
    const char* name = SDL_GetKeyName(k.keysym.sym);
    if (name == nullptr || *name == '\0') return {};
    std::string out;
    if ((k.keysym.mod & KMOD_CTRL) != 0) out += "Ctrl+";
    if ((k.keysym.mod & KMOD_ALT) != 0) out += "Alt+";
    if ((k.keysym.mod & KMOD_SHIFT) != 0) out += "Shift+";
    return out + name;
  }

  static const char* padButton(Uint8 button) {
    switch (button) {
      case SDL_CONTROLLER_BUTTON_DPAD_UP: return "dpad-up";
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "dpad-down";
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "dpad-left";
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "dpad-right";
      case SDL_CONTROLLER_BUTTON_A: return "a";
      case SDL_CONTROLLER_BUTTON_B: return "b";
      default: return nullptr;
    }
  }

  InputEvent pad(const char* button, bool down) const {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Pad;
    ev.key = button;
    ev.down = down;
    return ev;
  }

  // The left stick as a d-pad: a push past the threshold is one press, until it comes back.
  void stick(const SDL_ControllerAxisEvent& a, std::vector<InputEvent>& out) {
    constexpr int kPush = 16000, kBack = 8000;
    int& held = a.axis == SDL_CONTROLLER_AXIS_LEFTX ? stickX_ : stickY_;
    if (a.axis != SDL_CONTROLLER_AXIS_LEFTX && a.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const int v = a.value;
    const int now = v > kPush ? 1 : v < -kPush ? -1 : (std::abs(v) < kBack ? 0 : held);
    if (now == held) return;
    held = now;
    if (now == 0) return;
    const bool x = a.axis == SDL_CONTROLLER_AXIS_LEFTX;
    out.push_back(pad(x ? (now > 0 ? "dpad-right" : "dpad-left") : (now > 0 ? "dpad-down" : "dpad-up"), true));
  }

  int fingerId(SDL_FingerID finger, bool create) {
    if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
    if (!create) return -1;
    // Fingers count from 1; the mouse is touch 0.
    int id = 1;
    for (bool taken = true; taken; ) {
      taken = false;
      for (const auto& [f, used] : fingers_)
        if (used == id) {
          taken = true;
          ++id;
          break;
        }
    }
    fingers_[finger] = id;
    return id;
  }

  void translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.kind = InputEvent::Kind::Quit;
        out.push_back(ev);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            ev.kind = InputEvent::Kind::Quit;
            out.push_back(ev);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // A press whose release will go elsewhere is cancelled, as a phone does.
            if (mouseDown_) {
              mouseDown_ = false;
              out.push_back(touch(TouchPhase::Cancelled, lastMouse_.first, lastMouse_.second, 0));
            }
            out.push_back(windowChange(WindowChange::FocusLost));
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back(windowChange(WindowChange::FocusGained));
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            out.push_back(windowChange(WindowChange::Minimized));
            break;
          case SDL_WINDOWEVENT_RESTORED:
            out.push_back(windowChange(WindowChange::Restored));
            ev.kind = InputEvent::Kind::Redraw;
            out.push_back(ev);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back(windowChange(WindowChange::Resized, e.window.data1, e.window.data2));
            ev.kind = InputEvent::Kind::Redraw;
            out.push_back(ev);
            break;
#ifdef __EMSCRIPTEN__
          // A page's tab hidden or shown: the game stands still meanwhile, as when minimised.
          case SDL_WINDOWEVENT_HIDDEN:
            out.push_back(windowChange(WindowChange::Minimized));
            break;
          case SDL_WINDOWEVENT_SHOWN:
            out.push_back(windowChange(WindowChange::Restored));
            ev.kind = InputEvent::Kind::Redraw;
            out.push_back(ev);
            break;
#else
          case SDL_WINDOWEVENT_SHOWN:
#endif
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            ev.kind = InputEvent::Kind::Redraw;
            out.push_back(ev);
            break;
          default: break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        if (painter_) painter_->forgetTextures();
        if (shot_.painter) shot_.painter->forgetTextures();
        if (frames_.painter) frames_.painter->forgetTextures();
        if (check_.painter) check_.painter->forgetTextures();
        [[fallthrough]];
      case SDL_RENDER_TARGETS_RESET:
        ev.kind = InputEvent::Kind::Redraw;
        out.push_back(ev);
        break;
      case SDL_MOUSEBUTTONDOWN: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // A press on the bars around the content goes nowhere.
        const auto at = toContent(e.button.x, e.button.y);
        if (!onContent(at)) break;
        mouseDown_ = true;
        lastMouse_ = at;
        out.push_back(touch(TouchPhase::Began, lastMouse_.first, lastMouse_.second, 0));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        InputEvent key;
        key.kind = InputEvent::Kind::Key;
        key.key = chord(e.key);
        key.down = e.type == SDL_KEYDOWN;
        key.repeat = e.key.repeat != 0;
        if (!key.key.empty()) out.push_back(std::move(key));
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
          controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))].reset(c);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        controllers_.erase(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const char* name = padButton(e.cbutton.button))
          out.push_back(pad(name, e.type == SDL_CONTROLLERBUTTONDOWN));
        break;
      case SDL_CONTROLLERAXISMOTION:
        stick(e.caxis, out);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        lastMouse_ = toContent(e.motion.x, e.motion.y);
        out.push_back(touch(TouchPhase::Moved, lastMouse_.first, lastMouse_.second, 0));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        lastMouse_ = toContent(e.button.x, e.button.y);
        out.push_back(touch(TouchPhase::Ended, lastMouse_.first, lastMouse_.second, 0));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
        int w = 0, h = 0;
        if (window_) SDL_GetWindowSize(window_.get(), &w, &h);
        const auto at = w > 0 && h > 0 ? toContent(e.tfinger.x * w, e.tfinger.y * h)
                                       : std::pair{e.tfinger.x * Stage::kContentWidth,
                                                   e.tfinger.y * Stage::kContentHeight};
        if (phase == TouchPhase::Began && !onContent(at)) {
          fingers_.erase(e.tfinger.fingerId);
          break;
        }
        out.push_back(touch(phase, at.first, at.second, id));
        break;
      }
      default: break;
    }
  }

  // Declared in teardown order, last first: textures go before their renderers,
  // renderers before the window, fonts before SDL_ttf, SDL_ttf before SDL.
  HintReset hintReset_;
  const BackendOptions options_;
  Assets& assets_;
  Log& log_;
  std::optional<SubsystemSession> video_;
  std::optional<TtfSession> ttf_;
  std::optional<SubsystemSession> pads_;
  bool padsStarted_ = false;

  // Controllers are a comfort: without the subsystem the keyboard and mouse still work. It
  // scans the system's input devices, so it starts once the first frame is up.
  void startPads() {
    if (padsStarted_ || !window_) return;
    padsStarted_ = true;
    pads_.emplace(SDL_INIT_GAMECONTROLLER);
  }
  Fonts fonts_;
  FontMeasurer measurer_;
  WindowPtr window_;
  RendererPtr renderer_;
  std::unique_ptr<Painter> painter_;
  Offscreen shot_;
  Offscreen check_;  // full redraws to check the incremental frames against
  Frames frames_;
  std::vector<SDL_Rect> shown_;  // the target's boxes the last frame changed
  std::map<SDL_FingerID, int> fingers_;
  struct ControllerClose {
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
  };
  std::map<SDL_JoystickID, std::unique_ptr<SDL_GameController, ControllerClose>> controllers_;
  int stickX_ = 0, stickY_ = 0;
  std::pair<int, int> virtualWindow_{options_.screenWidth, options_.screenHeight};
  bool mouseDown_ = false;
  std::pair<double, double> lastMouse_{0, 0};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

// ---- making it ----

std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options, Assets& assets, Log& log, std::string& error) {
  auto backend = std::make_unique<SdlBackend>(options, assets, log);
  if (!backend->start(error)) return nullptr;
  return backend;
}

}  // namespace zorbel::engine

#ifdef __EMSCRIPTEN__
// The page calls this from its touch, click and key handlers (see SdlBackend::drive).
extern "C" EMSCRIPTEN_KEEPALIVE void zorbel_input_now() { zorbel::engine::SdlBackend::turnNow(); }
#endif
