// Start-up: the wiring, then the loading screen or the gallery, then the application start.
#include "shell/startup.hpp"

#include "shell/gallery.hpp"

namespace zorbel::shell {

using namespace zorbel::engine;

namespace {

// The review screen of every kind of control, shown instead of the game.
class GalleryScene : public SceneModule {
 public:
  GalleryScene(Engine& engine, gui::Gui& gui, double scale) : engine_(engine), gui_(gui), scale_(scale) {}
  std::unique_ptr<Group> newScene(Scope&) override { return buildGallery(engine_, gui_, scale_); }
  void clean() override { destroyGallery(gui_); }

 private:
  Engine& engine_;
  gui::Gui& gui_;
  double scale_;
};

WiringOptions wiringOptions(const StartupOptions& o) {
  WiringOptions w;
  w.dataDir = o.dataDir;
  w.configFile = o.configFile;
  w.adverts = o.adverts;
  w.gamenet = o.gamenet;
  w.debug = o.debug;
  w.reducedMotion = o.reducedMotion;
  return w;
}

}  // namespace

Main::Main(Engine& engine, Device& device, StartupOptions options)
    : Wiring(engine, device, wiringOptions(options)), gallery_(options.gallery) {}

void Main::start() {
  assemble();
  // The first scene, at once.
  if (gallery_) {
    engine_.scenes.registerScene("gallery",
                                 [this] { return std::make_unique<GalleryScene>(engine_, gui(), globals().GUIScale); });
    engine_.scenes.gotoScene("gallery", SceneEffect::None);
    engine_.scenes.processPending();
    return;
  }
  engine_.scenes.gotoScene("loadmenu", SceneEffect::None);
  engine_.scenes.processPending();
  // The platform tells the game it has started once start-up is done.
  systemEvents().post(services::gc::kApplicationStart);
}

}  // namespace zorbel::shell
