// The program: engine options from the command line, boot, the automation state and the run loop.
#include "shell/app.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include <time.h>
#include <unistd.h>

#include "engine/number_text.hpp"
#include "engine/sdl/sdl_urls.hpp"
#include "game/game_names.hpp"
#include "shell/asset_dir.hpp"
#include "shell/desktop_keys.hpp"
#include "shell/language.hpp"
#include "shell/page.hpp"


namespace zorbel::shell {

using namespace zorbel::engine;

namespace {

// Milliseconds since boot at which this process started, from /proc (10 ms steps).
double processStartMs() {
  // Read as one text, because the process name in it may hold spaces that would upset a field
  // count from the start of the line.
  std::ifstream stat("/proc/self/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself hold a closing one, so the last one in the text
  // marks its end. The fields after it hold no parentheses, and counting from there is reliable;
  // the + 2 below skips the parenthesis and the space behind it.
  const auto close = content.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(content.substr(close + 2));
  std::string field;
  // Field 22 (starttime) counted from the state field, which is field 3.
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    // The field counts clock ticks since boot, so it is divided by the ticks per second: 12345
    // ticks at 100 a second are 123450 ms.
    if (i == 22) return std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // With no readable start time the result is 0, and a caller that subtracts it gets the time
  // since boot instead of the time since the process started.
  return 0;
}


}  // namespace

// Settles the device and the engine's options, then builds the engine, the automation and the
// texts' language; the backend and the game's start-up wait for boot. The device name must be one
// that findProfile knows, as its result is dereferenced directly; parseCli refuses other names
// given with --device.
App::App(const CliOptions& options) : options_(options) {
  const DeviceProfile profile = *findProfile(options_.device);
  // A value from the command line wins over the profile, field by field, and a profile with an
  // empty platform takes the host's name. So --device iphone --platform Android keeps 640x960 at
  // ratio 2 but reports Android.
  device_.platformName = options_.platform.value_or(profile.platform.empty() ? hostPlatformName() : profile.platform);
  device_.simulator = options_.simulator.value_or(profile.simulator);
  device_.screenWidth = options_.screen ? options_.screen->first : profile.width;
  device_.screenHeight = options_.screen ? options_.screen->second : profile.height;
  device_.pixelRatio = options_.pixelRatio.value_or(profile.pixelRatio);

  EngineOptions eo;
  eo.headless = options_.headless;
  // An epoch that was not given reaches the engine as 0, just as --epoch 0 does, so the engine
  // cannot tell the two apart.
  eo.epochSeconds = options_.epoch.value_or(0);
  // Must come before the icon's path and the search for the locale folder, which both start from
  // this folder.
  eo.assetRoot = findAssetDir(std::getenv("ZORBEL_ASSET_DIR"), programFile(), ZORBEL_ASSET_DIR);
  eo.backend.iconFile = eo.assetRoot / "icon.png";
  eo.backend.headless = options_.headless;
  eo.backend.title = game::kProductName;
  eo.backend.windowClass = game::kWindowClass;
  eo.backend.screenWidth = device_.screenWidth;
  eo.backend.screenHeight = device_.screenHeight;
  // Without --window the backend options keep their own window size; the screen size above is the
  // device's and is set in both cases.
  if (options_.window) {
    eo.backend.windowWidth = options_.window->first;
    eo.backend.windowHeight = options_.window->second;
  }
  eo.backend.softwareRenderer = options_.softwareRenderer;
  eo.backend.fullRedraw = options_.fullRedraw;
  eo.backend.sdlBlits = options_.sdlBlits;
  eo.backend.fullscreen = options_.fullscreen;
  // The options have to be complete here, since the engine is built from them; the automation and
  // later Main are handed this engine and must not outlive it.
  engine_ = std::make_unique<Engine>(eo);
  page::watchArt(engine_->assets);
  automation_ = std::make_unique<Automation>(*engine_);
  for (const auto& scheme : options_.urlFail) engine_->urls.failScheme(scheme);
  // Before the wiring: every screen takes its texts as it is built.
  language_ = startLanguage(options_.language, findLocaleDir(std::getenv("ZORBEL_LOCALE_DIR"), eo.assetRoot),
                            [this](const std::string& line) { engine_->log.line(line); });
  // A missing asset folder is logged but does not stop the constructor, so the line tells whoever
  // reads the log why the art or font is absent.
  if (!holdsAssets(eo.assetRoot))
    engine_->log.line("no game assets in " + eo.assetRoot.string() + ": set ZORBEL_ASSET_DIR to their folder");
}

// Members are destroyed in the reverse order of their declaration, so keysLife_ goes before main_,
// and main_ and automation_ go before the engine they were given. Reordering the fields in the
// header would break this.
App::~App() = default;

// Registers the parts of the state snapshot and the commands that need the game itself. The
// callbacks capture this and look main_ up when they are called, so main_ has to exist before a
// script asks for the state; boot calls this right after creating it.
void App::addStateParts() {
  using nlohmann::json;
  automation_->addState("globals", [this] {
    const game::Globals& g = main_->globals();
    return json{{"isTablet", g.isTablet},   {"GUIScale", g.GUIScale},         {"gc_or_else", g.gc_or_else},
                {"debug", g.debug},         {"levelCount", g.levelCount},     {"backgroundImage", g.backgroundImage},
                {"motion", main_->looks().motion}, {"textScale", main_->looks().textScale}};
  });
  automation_->addState("device", [this] {
    return json{{"platformName", device_.platformName}, {"simulator", device_.simulator},
                {"screenWidth", device_.screenWidth},   {"screenHeight", device_.screenHeight},
                {"pixelRatio", device_.pixelRatio}};
  });
  // What the game holds, written or not; the keys not written yet are listed beside it.
  automation_->addState("boxes", [this] {
    // The three names are present in the answer even when the store holds nothing under them, as
    // empty objects, so a script can read them without testing for the key first.
    json boxes = json::object();
    auto held = main_->store().held();
    for (const char* name : {"settings", "scores", "myRate"}) {
      auto it = held.find(name);
      boxes[name] = it == held.end() ? json::object() : engine::toJson(it->second);
    }
    return boxes;
  });
  automation_->addState("boxesUnwritten", [this] {
    json unwritten = json::object();
    auto keys = main_->store().unwritten();
    for (const char* name : {"settings", "scores", "myRate"}) {
      auto it = keys.find(name);
      // A name with no unwritten keys gets an empty array, for the same steady shape as the boxes
      // part.
      unwritten[name] = it == keys.end() ? json::array() : json(it->second);
    }
    return unwritten;
  });
  automation_->addState("language", [this] { return json(language_); });
  automation_->addState("widgets", [this] { return main_->gui().snapshot(); });
  automation_->addState("alerts", [this] { return main_->alerts().snapshot(); });
  automation_->addState("alertLayout", [this] { return main_->alerts().layout(); });
  automation_->addState("gamenet", [this] { return main_->gamenet().drainEvents(); });
  automation_->addState("ads", [this] {
    json ads = main_->ads().drainEvents();
    // The key closeButton appears only while the advert service gives a centre for it; a script
    // can take its absence as nothing to close.
    if (auto c = main_->ads().fullScreenCloseCentre()) ads["closeButton"] = {{"x", c->first}, {"y", c->second}};
    return ads;
  });
  automation_->addState("particles", [this] { return main_->particles().livingCount(); });
  automation_->setLocator([this](const std::string& name) { return main_->gui().centre(name); });
  automation_->addCommand("alert", [this](const Automation::Args& a) -> json {
    if (a.size() != 1) return Automation::error("usage: alert N");
    // Button numbers count from 1, so 0 and negative numbers are refused here, before the alert is
    // asked for a button.
    auto n = Automation::wholeNumber(a[0], 1, std::numeric_limits<int>::max());
    if (!n) return Automation::error("alert needs a button number from 1");
    // Tested ahead of the button, so that a script learns whether the alert is missing or merely
    // has fewer buttons.
    if (main_->alerts().openCount() == 0) return Automation::error("no alert is open");
    // A real touch on the button, so that a recording of the run replays it.
    auto centre = main_->alerts().buttonCentre(*n);
    if (!centre) return Automation::error("the alert has no button " + a[0]);
    return automation_->tapAt(centre->first, centre->second);
  });
  automation_->addState("menu", [this]() -> json {
    // The module is looked up anew on each call and may be absent, in which case the part is null
    // and not an empty object.
    const SceneModule* m = engine_->scenes.module("menu");
    return m == nullptr ? json(nullptr) : m->stateJson();
  });
  automation_->addState("game", [this]() -> json {
    const SceneModule* l = engine_->scenes.module("level");
    return l == nullptr ? json(nullptr) : l->stateJson();
  });
  automation_->addCommand("tapspace", [this](const Automation::Args& a) -> json {
    if (a.size() != 1) return Automation::error("usage: tapspace ID");
    // The whole range of int is accepted, negative ids included; whether the id exists is decided
    // by the level below.
    auto id = Automation::wholeNumber(a[0], std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!id) return Automation::error("tapspace needs a whole space id");
    const SceneModule* l = engine_->scenes.module("level");
    engine_->sampleNow();
    // A missing level module and an id without a place both leave p empty, so the script gets the
    // same error for the two.
    auto p = l == nullptr ? std::nullopt : l->placeCentre(*id);
    if (!p) return Automation::error("no space " + a[0] + " on the screen");
    return automation_->tapAt(p->x, p->y);
  });
  automation_->addState("http", [this] {
    json list = json::array();
    for (auto& r : main_->http().drainRecords()) list.push_back({{"method", r.method}, {"url", r.url}});
    return list;
  });
}

// Each step needs the ones before it: the data folder, the backend, the device id, Main, the state
// parts, the recorder, and then the start. A step that fails prints one line to standard error and
// gives 1, which run returns without entering play.
int App::boot() {
  Engine& e = *engine_;
  // The data folder first: a run that cannot keep its data safely does not start.
  const auto dataDir = options_.data ? std::optional(*options_.data) : defaultDataDir("Tarnwick", "Zorbel");
  // Reached when --data was not given and no default folder could be worked out.
  if (!dataDir) {
    std::fprintf(stderr, "zorbel: no home folder to keep saved data in; give one with --data DIR\n");
    return 1;
  }
  if (auto problem = prepareDataDir(*dataDir)) {
    std::fprintf(stderr, "zorbel: %s\n", problem->c_str());
    return 1;
  }
  std::string error;
  if (!e.startBackend(error)) {
    std::fprintf(stderr, "zorbel: %s\n", error.c_str());
    return 1;
  }
  if (!options_.headless) {
    // Headless runs stay silent and only record links; a window run uses the real devices
    // (the sound device once the first frame is shown: see startSound).
    e.urls.setOpener(makeSdlUrlOpener(e.log));
  }
  StartupOptions so;
  so.dataDir = *dataDir;
  so.configFile = options_.config;
  so.adverts = options_.ads;
  so.gallery = options_.gallery;
  so.debug = options_.debug;
  so.reducedMotion = options_.reducedMotion;
  // Words other than fail and silent count as Ok; parseCli has already limited --gamenet to the
  // three.
  so.gamenet = options_.gamenet == "fail"     ? GameNetwork::Mode::Fail
               : options_.gamenet == "silent" ? GameNetwork::Mode::Silent
                                              : GameNetwork::Mode::Ok;
  // Needs the prepared data folder, where the id is kept, and must precede Main, which is built
  // with this device.
  device_.deviceId = loadOrCreateDeviceId(so.dataDir, e.log);
  main_ = std::make_unique<Main>(e, device_, so);
  addStateParts();
  // The recording is opened and the observer set before the game starts, so touches are seen from
  // the beginning. A file that cannot be opened ends the run here, rather than after a session
  // that was not recorded.
  if (options_.record) {
    std::string why;
    if (!recorder_.open(*options_.record, recordedOptions(), why)) {
      std::fprintf(stderr, "zorbel: %s\n", why.c_str());
      return 1;
    }
    e.setTouchObserver([this](const InputEvent& ev) { recorder_.touch(ev, engine_->clock.now()); });
  }
  main_->start();
  // keysLife_ is passed along as the token that bounds how long the keys may reach the game's
  // objects.
  wireDesktopKeys(e, main_->gui(), main_->alerts(), main_->ads(), keysLife_);
  return 0;
}

// The flag is set before the device is made, so the device is requested at most once. A headless
// run leaves before that and keeps the flag false.
void App::startSound() {
  if (options_.headless || soundStarted_) return;
  soundStarted_ = true;
  engine_->audio.setDevice(makeSdlAudioDevice(engine_->log));
}

// Platform, simulator flag and screen size are taken from device_, after profile and overrides
// were merged, and not from the raw options. A run with --device desktop thus records the host's
// platform name, and a replay on another platform still reports the same one.
std::vector<std::string> App::recordedOptions() const {
  std::vector<std::string> o{"--epoch", std::to_string(options_.epoch.value_or(0)), "--device", options_.device,
                             "--platform", device_.platformName, "--simulator", device_.simulator ? "on" : "off",
                             "--screen", std::to_string(device_.screenWidth) + "x" + std::to_string(device_.screenHeight),
                             "--gamenet", options_.gamenet, "--ads", options_.ads ? "on" : "off",
                             "--debug", options_.debug ? "on" : "off"};
  // The profile's ratio follows from --device; one given on its own travels with the recording.
  if (options_.pixelRatio) o.insert(o.end(), {"--pixel-ratio", engine::numberText(*options_.pixelRatio)});
  // Written only when on, since off is what a replay gets without the option.
  if (options_.reducedMotion) o.insert(o.end(), {"--reduced-motion", "on"});
  // The option is repeated once per scheme, which is how parseCli collects them.
  for (const auto& scheme : options_.urlFail) {
    o.push_back("--url-fail");
    o.push_back(scheme);
  }
  if (options_.config) {
    std::error_code ec;
    // Made absolute so that the recording can be replayed from another working folder; if that
    // fails, the path is kept as it was typed.
    auto config = std::filesystem::absolute(*options_.config, ec);
    o.push_back("--config");
    o.push_back(ec ? options_.config->string() : config.string());
  }
  return o;
}

// Gives 2 for a script that cannot be opened and boot's status when start-up fails; otherwise
// play's status, which a recording error can still change.
int App::run() {
  // Before start-up, so that a script that cannot be read starts nothing.
  if (!openScript()) return 2;
  if (int status = boot(); status != 0) return status;
  int status = play();
  // Finished even when play failed, so the recording covers the run up to its end.
  recorder_.finish(engine_->clock.now());
  if (!recorder_.error().empty()) {
    std::fprintf(stderr, "zorbel: %s\n", recorder_.error().c_str());
    // A recording error turns a good status into 1 but leaves an earlier failure as it is: a
    // script's 2 stays 2.
    if (status == 0) status = 1;
  }
  return status;
}

// A window run goes through the engine's loop and does not read --script; a headless one is driven
// by a script alone.
int App::play() {
  if (!options_.headless) {
    std::function<void(double)> first = [this](double) {
      startSound();
      page::exposeCommands(*automation_);
    };
    // This replaces the first-frame work instead of adding to it, so the sound device is not
    // opened and the page commands are not exposed in a timing run.
    if (options_.firstFrameExit) {
      first = [this](double) {
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        // CLOCK_BOOTTIME counts from boot, like the start time in /proc, so the two can be
        // subtracted. At 12 s and 345000000 ns this is 12345 ms; with a process start at 12000 ms
        // the line reads 345.0.
        const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
        std::fprintf(stderr, "first-frame-ms %.1f\n", nowMs - processStartMs());
        engine_->requestQuit();
      };
    }
    return engine_->runWindow(options_.quitAfterMs.value_or(0), first);
  }
  // Without --script, or with -, the commands come from standard input. Otherwise script_ was
  // already opened by openScript.
  if (!options_.script || *options_.script == "-") return runScript(std::cin, "standard input");
  return runScript(script_, *options_.script);
}

// Also true when there is nothing to open: a window run, no script, or standard input.
bool App::openScript() {
  if (!options_.headless || !options_.script || *options_.script == "-") return true;
  const std::string& script = *options_.script;
  std::error_code ec;
  // A folder opens and then reads as empty: it would pass for a script that says nothing.
  if (std::filesystem::is_directory(script, ec)) {
    std::fprintf(stderr, "zorbel: cannot read the script %s: it is a folder\n", script.c_str());
    return false;
  }
  script_.open(script, std::ios::binary);
  if (!script_) {
    // errno is read straight after the failed open, before another call can change it.
    std::fprintf(stderr, "zorbel: cannot read the script %s: %s\n", script.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

int App::runScript(std::istream& in, const std::string& name) {
  std::string why;
  const int status = automation_->run(in, std::cout, &why);
  // A script that is not text gives 2 whatever status the automation returned.
  if (!why.empty()) {
    std::fprintf(stderr, "zorbel: the script %s is not text: %s\n", name.c_str(), why.c_str());
    return 2;
  }
  // bad() tells a read error from the normal end of the input, which sets other flags; a script
  // read to its end keeps the automation's own status.
  if (in.bad()) {
    std::fprintf(stderr, "zorbel: reading the script %s failed\n", name.c_str());
    return 2;
  }
  return status;
}

}  // namespace zorbel::shell
