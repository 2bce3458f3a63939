// The advertising client: house banners, the full-screen advert with its close button, the advertiser's link.
#include "engine/ads/ad_client.hpp"

#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/engine.hpp"
#include "engine/gui/press.hpp"
#include "engine/recent.hpp"

namespace zorbel::engine {

using nlohmann::json;

// The stage's ads layer owns both groups and everything inserted under them, so the raw pointers
// here only borrow. `open` and `close` are set together when an advert is shown and cleared
// together when it is closed; each tells callers whether one is showing. The three event lists
// fill up until drainEvents() takes them.
struct AdClient::Impl {
  // Two groups of the ads layer: banners below, the full-screen advert above them.
  Group* banners = nullptr;
  Group* full = nullptr;
  Group* open = nullptr;  // the full-screen advert shown now, a child of `full`
  Rect* close = nullptr;
  // A closed advert waits here until the touch that closed it is done with its node.
  std::unique_ptr<DisplayObject> closed;
  // Counts every banner request made after the start, also those answered with nothing, while
  // fullAsked advances only when an advert is really shown.
  int bannersAsked = 0;
  int fullAsked = 0;
  Recent<json> bannerEvents, fullscreen, links;
};

namespace {

// An advert acts on a finger lifted over it, whether or not it came down there.
bool lifted(const TouchEvent& ev, bool inside) {
  // A new behaviour is made for each event, so nothing is remembered between touches; the
  // release-only rule lets the lift be judged by itself.
  gui::PressBehaviour tap{gui::PressRule{.releaseOnly = true}};
  return tap.feed(ev, inside, true) == gui::PressEvent::ReleasedInside;
}

bool endedInside(const DisplayObject& self, const TouchEvent& ev) { return lifted(ev, self.contains(Point{ev.x, ev.y})); }

}  // namespace

AdClient::AdClient(Engine& engine, bool serviceHasAdverts, HouseAdverts house)
    : engine_(engine), hasAdverts_(serviceHasAdverts), house_(std::move(house)), impl_(std::make_unique<Impl>()) {
  Group& layer = engine_.stage.adsLayer();
  // The order of the two inserts sets the stacking: the banner group goes in first and so lies
  // below the full-screen one.
  impl_->banners = &layer.insert(std::make_unique<Group>());
  impl_->banners->setName("ad_banners");
  impl_->full = &layer.insert(std::make_unique<Group>());
  impl_->full->setName("ad_fullscreen_layer");
}

AdClient::~AdClient() {
  Group& layer = engine_.stage.adsLayer();
  // Removing the groups also drops the adverts in them, whose touch handlers hold a pointer to
  // this client and must not outlive it.
  layer.remove(*impl_->full);
  layer.remove(*impl_->banners);
}

void AdClient::start(const std::map<std::string, std::string>& appIds, const std::string& platformName) {
  if (started_) {
    engine_.log.line("advertising client: started already; ignored");
    return;
  }
  started_ = true;
  // The house service serves every platform; the id only names the app to a real one.
  const auto it = appIds.find(platformName);
  // A missing or empty id only changes the log line; the client counts as started all the same.
  const bool haveId = it != appIds.end() && !it->second.empty();
  engine_.log.line("advertising client started for " + (platformName.empty() ? "(no platform)" : platformName) +
                   (haveId ? "" : " without an app id") + (hasAdverts_ ? "" : "; the service has no adverts"));
}

// Gate for the public requests: before start() each one is refused with a log line that names it,
// and no event is recorded.
bool AdClient::ready(const char* what) {
  if (started_) return true;
  engine_.log.line(std::string("advertising client: not started; ") + what + " ignored");
  return false;
}

void AdClient::banner(double cx, double cy, double w, double h) {
  if (!ready("banner")) return;
  // The event is recorded in either case. It says shown false when the service has no adverts or a
  // side is not above zero, and gains an image only when a banner is placed.
  json ev{{"x", cx}, {"y", cy}, {"w", w}, {"h", h}, {"shown", false}};
  if (hasAdverts_ && w > 0 && h > 0) {
    // The images take turns by request number: requests 0, 1, 2 and 3 give banner1, banner2,
    // banner3 and banner1 again.
    const std::string file = "ads/banner" + std::to_string(impl_->bannersAsked % kBannerImages + 1) + ".png";
    auto image = engine_.assets.newImage(file, w, h);
    image->setAnchor(0.5, 0.5);
    image->setPosition(cx, cy);
    image->setName("ad_banner_" + std::to_string(impl_->bannersAsked + 1));
    // Returns true for every phase, so the banner claims the whole touch, although only a lift
    // over it opens the link.
    image->setTouchHandler([this](DisplayObject& self, const TouchEvent& t) {
      if (endedInside(self, t)) openLink("banner");
      return true;
    });
    impl_->banners->insert(std::move(image));
    ev["shown"] = true;
    ev["image"] = file;
  }
  ++impl_->bannersAsked;
  impl_->bannerEvents.push(std::move(ev));
}

void AdClient::fullScreen() {
  if (!ready("full-screen advert")) return;
  // The touch that closed the last advert is over by now, so its node can be freed, even if this
  // request shows nothing.
  impl_->closed.reset();
  if (!hasAdverts_ || impl_->open != nullptr) {
    impl_->fullscreen.push(json{{"shown", false}});
    return;
  }
  // With two images, shown adverts alternate between full1 and full2; a refused request does not
  // use up a turn.
  const std::string file = "ads/full" + std::to_string(impl_->fullAsked % kFullScreenImages + 1) + ".png";
  ++impl_->fullAsked;
  constexpr double W = Stage::kContentWidth, H = Stage::kContentHeight;

  auto group = std::make_unique<Group>();
  group->setName("ad_fullscreen");
  // The backdrop takes every touch that the close button does not.
  auto backdrop = std::make_unique<Rect>(W, H);
  backdrop->setAnchor(0, 0);
  backdrop->setFill(Color{0, 0, 0, 255});
  backdrop->setTouchHandler([this](DisplayObject&, const TouchEvent& t) {
    // Wherever the finger lifts: the backdrop is the whole screen.
    if (lifted(t, true)) closeFullScreen(true);
    return true;
  });
  group->insert(std::move(backdrop));
  // Lies over the backdrop but gets no handler of its own, so a lift over the picture reaches the
  // backdrop and counts as a tap on the advert.
  auto image = engine_.assets.newImage(file, W, H);
  image->setAnchor(0, 0);
  group->insert(std::move(image));

  auto close = std::make_unique<Rect>(kCloseSize, kCloseSize);
  close->setName("ad_fullscreen_close");
  close->setAnchor(0.5, 0.5);
  // The anchor is the centre, so 8 units of margin plus half of 32 put it 24 units from the top
  // and right edges. The corner radius of 16 makes the square a circle.
  close->setPosition(W - 8 - kCloseSize / 2, 8 + kCloseSize / 2);
  close->setFill(Color{30, 30, 30, 220});
  close->setCornerRadius(kCloseSize / 2);
  close->setStroke(Color{255, 255, 255, 255}, 2);
  close->setTouchHandler([this](DisplayObject& self, const TouchEvent& t) {
    if (endedInside(self, t)) closeFullScreen(false);
    return true;
  });
  impl_->close = &group->insert(std::move(close));
  auto cross = engine_.assets.newText("X", house_.font, 18);
  cross->setPosition(W - 8 - kCloseSize / 2, 8 + kCloseSize / 2);
  group->insert(std::move(cross));

  // The advert goes on the layer only once it is complete. From here until closeFullScreen()
  // further requests are answered with shown false.
  impl_->open = &impl_->full->insert(std::move(group));
  impl_->fullscreen.push(json{{"shown", true}, {"image", file}});
}

void AdClient::closeFullScreen(bool tapped) {
  // With nothing shown this does nothing, so one advert cannot be closed or followed twice.
  if (impl_->open == nullptr) return;
  if (tapped) openLink("fullscreen");
  impl_->fullscreen.push(tapped ? json{{"tapped", true}} : json{{"closed", true}});
  // Called from the advert's own touch handler: its node is kept until the next request.
  impl_->closed = impl_->full->remove(*impl_->open);
  impl_->open = nullptr;
  // The button belongs to the node just removed; clearing the pointer makes the accessors report
  // that no advert is shown.
  impl_->close = nullptr;
}

void AdClient::openAdLink() {
  if (!ready("advertiser's link")) return;
  if (!hasAdverts_) {
    engine_.log.line("advertising client: the service has no advertiser's link");
    return;
  }
  openLink("link");
}

void AdClient::openLink(const char* from) {
  const bool opened = engine_.urls.open(house_.link);
  // A link that fails to open is recorded too, with opened false; `from` tells whether a banner,
  // the full-screen advert or openAdLink() asked for it.
  impl_->links.push(json{{"url", house_.link}, {"opened", opened}, {"from", from}});
}

std::size_t AdClient::bannerCount() const { return impl_->banners->numChildren(); }

bool AdClient::fullScreenShown() const { return impl_->open != nullptr; }

std::optional<std::pair<double, double>> AdClient::fullScreenCloseCentre() const {
  if (impl_->close == nullptr) return std::nullopt;
  const Point p = impl_->close->contentCentre();
  return std::pair<double, double>{p.x, p.y};
}

const DisplayObject* AdClient::fullScreenNode() const { return impl_->open; }

const DisplayObject* AdClient::fullScreenCloseNode() const { return impl_->close; }

json AdClient::drainEvents() {
  // Draining empties the three lists, while "showing" is read from the current state and so
  // repeats from one drain to the next.
  return json{{"banners", impl_->bannerEvents.drain()},
              {"fullscreen", impl_->fullscreen.drain()},
              {"links", impl_->links.drain()},
              {"showing", json{{"banners", bannerCount()}, {"fullscreen", fullScreenShown()}}}};
}

}  // namespace zorbel::engine
