// The widget toolkit: themes, the registry by name, layout, show/hide fades and snapshots.
#include "engine/gui/gui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/stage.hpp"
#include "engine/engine.hpp"
#include "engine/gui/widgets.hpp"

namespace zorbel::engine::gui {

using nlohmann::json;

// ---- life ----

Gui::Gui(Engine& engine) : engine_(engine) {
  // Both callbacks capture a bare this and are handed over together with life_, the shared token
  // this Gui owns.
  engine_.focus.addSource(life_, [this](std::vector<FocusTarget>& out) { focusTargets(out); });
  engine_.focus.addFronts(life_, [this](std::vector<FocusFront>& out) { focusFronts(out); });
}

// Raising depth_ keeps a nested destroy() or leave() from flushing halfway through; the one flush
// comes at the end. With order_ holding win, a, b (a and b inside win), the back is b, the climb
// reaches win, and destroyTree removes b, a and win. Each round takes at least one name out of
// order_, so the loop ends.
Gui::~Gui() {
  // Top-level widgets last-made first; each takes its controls with it.
  ++depth_;
  while (!order_.empty()) {
    Widget* w = find(order_.back());
    while (w->parent_ != nullptr) w = w->parent_;
    destroyTree(*w);
  }
  depth_ = 0;
  flush();
}

// Calls nest when one widget's handler sets off another's, so only the outermost leave frees the
// doomed objects.
void Gui::leave() {
  if (--depth_ == 0) flush();
}

// Each list is moved to a local before it is cleared, so a destructor that dooms something more
// appends to the member and not to the vector being emptied. Clearing the moved-from member puts
// it in a known empty state.
void Gui::flush() {
  // Nodes first: their skins read the widgets while they exist.
  auto nodes = std::move(doomedNodes_);
  doomedNodes_.clear();
  nodes.clear();
  auto widgets = std::move(doomedWidgets_);
  doomedWidgets_.clear();
  widgets.clear();
}

// Themes.

// ---- themes ----

bool Gui::loadTheme(const Theme& theme) {
  if (theme.name.empty()) {
    engine_.log.line("gui: a theme needs a name");
    return false;
  }
  // The parameter hides the method of the same name, hence this->.
  if (this->theme(theme.name) != nullptr) {
    engine_.log.line("gui: theme " + theme.name + " is loaded already");
    return false;
  }
  for (const std::string& cue : theme.cues) engine_.audio.load(engine_.assets.path(theme.file(cue)));
  // A missing sheet is only logged; the theme is still kept and the call returns true.
  for (const std::string& sheet : {theme.widgetSheet, theme.iconSheet})
    if (!engine_.assets.imageSize(theme.file(sheet)))
      engine_.log.line("gui: theme " + theme.name + " is missing its sheet " + theme.file(sheet));
  themes_.push_back(theme);
  return true;
}

const Theme* Gui::theme(const std::string& name) const {
  for (const Theme& t : themes_)
    if (t.name == name) return &t;
  return nullptr;
}

std::vector<std::string> Gui::themeNames() const {
  std::vector<std::string> out;
  for (const Theme& t : themes_) out.push_back(t.name);
  return out;
}

// Creation.

// ---- creating ----

template <class Desc>
bool Gui::admit(const Desc& d, const Theme*& theme, Widget*& parent) const {
  // The out parameters count only when this returns true: theme then points at a loaded theme, and
  // parent is the named window, or null for a widget lying straight in the GUI layer.
  if (d.name.empty()) {
    engine_.log.line("gui: a widget needs a name; nothing created");
    return false;
  }
  if (exists(d.name)) {
    engine_.log.line("gui: the name " + d.name + " is in use; nothing created");
    return false;
  }
  // loadTheme refuses a theme without a name, so a descriptor that names none always fails here
  // and is logged as (none).
  theme = this->theme(d.theme);
  if (theme == nullptr) {
    engine_.log.line("gui: " + d.name + " not created: theme " + (d.theme.empty() ? "(none)" : d.theme) +
                     " is not loaded");
    return false;
  }
  parent = nullptr;
  if (!d.parent.empty()) {
    parent = find(d.parent);
    if (parent == nullptr || parent->kind() != WidgetKind::Window) {
      engine_.log.line("gui: " + d.name + " not created: no window named " + d.parent);
      return false;
    }
  }
  return true;
}

// Nothing is constructed until admit has passed the descriptor, so a refusal leaves no half-made
// widget to undo.
template <class W, class Desc>
bool Gui::make(const Desc& d) {
  const Theme* theme = nullptr;
  Widget* parent = nullptr;
  if (!admit(d, theme, parent)) return false;
  adopt(std::make_unique<W>(*this, d, *theme), parent);
  return true;
}

bool Gui::create(const WindowDesc& desc) {
  // admit would accept a window as the parent of another window, so this test has to come first.
  // It keeps the tree two levels deep: windows or loose controls, then the controls of a window.
  if (!desc.parent.empty()) {
    engine_.log.line("gui: " + desc.name + " not created: a window lies in the GUI layer, not in " + desc.parent);
    return false;
  }
  return make<Window>(desc);
}
bool Gui::create(const LabelDesc& desc) { return make<Label>(desc); }
bool Gui::create(const ButtonDesc& desc) { return make<Button>(desc); }
bool Gui::create(const SwitchDesc& desc) { return make<Switch>(desc); }
bool Gui::create(const SliderDesc& desc) { return make<Slider>(desc); }
bool Gui::create(const DragButtonDesc& desc) { return make<DragButton>(desc); }

// Takes ownership and links the widget everywhere it is looked up. The order matters: place()
// needs parent_ and the attached node. order_ and live_ must hold the same names, because the
// loops over order_ dereference find() without a null test.
void Gui::adopt(std::unique_ptr<Widget> w, Widget* parent) {
  Widget& ref = *w;
  ref.parent_ = parent;
  ref.attach(parent != nullptr ? *parent->inner_ : engine_.stage.guiLayer());
  if (parent != nullptr) parent->children_.push_back(&ref);
  order_.push_back(ref.name_);
  live_.emplace(ref.name_, std::move(w));
  place(ref);
}

// Places.

// ---- layout ----

void Gui::place(Widget& w) {
  const double pw = w.parent_ != nullptr ? w.parent_->w_ : Stage::kContentWidth;
  const double ph = w.parent_ != nullptr ? w.parent_->h_ : Stage::kContentHeight;
  const Place& p = w.place_;
  // Sizes are settled before positions, since both anchoring and centring subtract part of the
  // widget's own size.
  w.w_ = p.w.isAuto() ? w.autoWidth() : p.w.resolve(pw);
  w.h_ = p.h.isAuto() ? w.autoHeight() : p.h.resolve(ph);
  // A square button with automatic width copies its height, so the height has to be known by now.
  if (w.kind_ == WidgetKind::SquareButton && p.w.isAuto()) w.w_ = w.h_;
  const auto* window = dynamic_cast<const Window*>(w.parent_);
  const bool row = window != nullptr && window->layoutKind() == WindowLayout::Row;
  const bool stack = window != nullptr && window->layoutKind() == WindowLayout::Stack;
  // Starting from the node's present position lets an auto y in a stack, or an auto x in a row,
  // stay as it is; layoutStack and layoutRow fill in that coordinate.
  double x = w.node_->x(), y = w.node_->y();
  // The anchor picks the point of the widget that lands on the resolved coordinate: 50 percent of
  // a 400-unit parent with anchorX 0.5 and a width of 100 gives 200 - 50 = 150.
  if (!p.x.isAuto()) x = p.x.resolve(pw) - p.anchorX * w.w_;
  else if (!row) x = (pw - w.w_) / 2;
  if (!p.y.isAuto()) y = p.y.resolve(ph) - p.anchorY * w.h_;
  else if (row) y = (ph - w.h_) / 2;
  else if (!stack) y = (ph - w.h_) / 2;
  w.node_->setPosition(x, y);
  w.redraw();
}

// At scale 1, controls 40, 40 and 30 high land at y 40, 86 and 132: below the caption bar, with a
// gap of 6 before each one but the first. place() runs first because it sets the h_ added here. A
// control with its own y is placed but takes no room in the stack.
void Gui::layoutStack(Widget& window) {
  const double s = window.scale_;
  double y = kCaptionBar * s;
  bool first = true;
  for (Widget* c : window.children_) {
    place(*c);
    if (!c->place_.y.isAuto()) continue;
    if (!first) y += kStackGap * s;
    c->node_->setY(y);
    y += c->h_;
    first = false;
  }
}

// The same walk sideways: at scale 1, widths of 100 and 80 start at x 10 and 116, and a third
// control would start at 202. A control with its own x takes no room in the row.
void Gui::layoutRow(Widget& window) {
  const double s = window.scale_;
  double x = kWindowMargin * s;
  bool first = true;
  for (Widget* c : window.children_) {
    place(*c);
    if (!c->place_.x.isAuto()) continue;
    if (!first) x += kStackGap * s;
    c->node_->setX(x);
    x += c->w_;
    first = false;
  }
}

bool Gui::layout(const std::string& name) {
  if (!known(name, "layout")) return false;
  Widget& w = *find(name);
  auto* window = dynamic_cast<Window*>(&w);
  if (window == nullptr) {
    place(w);
    return true;
  }
  // The window is sized before its controls, because place() resolves their percentages against
  // the parent's w_ and h_.
  place(w);
  if (window->layoutKind() == WindowLayout::Row) layoutRow(w);
  else layoutStack(w);
  if (w.place_.h.isAuto()) {
    // The height now fits the content: place the window again, then anything sized by it.
    place(w);
    for (Widget* c : w.children_)
      if (!c->place_.y.isAuto() || !c->place_.h.isAuto()) {
        // Percentages of the height are resolved anew here, while an auto y keeps the coordinate
        // it had after the first pass.
        const double keepY = c->node_->y();
        place(*c);
        if (c->place_.y.isAuto()) c->node_->setY(keepY);
      }
  }
  // Comes last, once the window has its final size.
  window->keepOnScreen();
  return true;
}

void Gui::setTextScale(double scale) {
  // NaN would pass through clamp unchanged, so anything not finite becomes 1 first. 0.5 is held to
  // 1 and 3 to 2. The comparison below uses the held value, so asking for 5 when the scale is
  // already 2 does nothing.
  const double held = std::isfinite(scale) ? std::clamp(scale, 1.0, 2.0) : 1.0;
  if (held == textScale_) return;
  textScale_ = held;
  // Sizes that follow a caption change with it; every caption is drawn again.
  for (const std::string& name : order_) {
    Widget& w = *find(name);
    // layout() on a window places its controls too, so only top-level widgets need the call. It
    // neither adds nor removes names, which keeps this loop over order_ valid.
    if (w.parent_ == nullptr) layout(name);
    w.redraw();
  }
}

// Places this widget alone. An auto y in a stack, or an auto x in a row, keeps its old coordinate
// until layout() runs on the window.
bool Gui::setPlace(const std::string& name, const Place& p) {
  if (!known(name, "setPlace")) return false;
  Widget& w = *find(name);
  w.place_ = p;
  place(w);
  return true;
}

// Lookup and changes.

// ---- finding and changing ----

Widget* Gui::find(const std::string& name) const {
  // live_ keeps ownership. A destroyed widget is not found from that moment on, even while its
  // object still waits for flush().
  auto it = live_.find(name);
  return it == live_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Gui::names() const { return order_; }

bool Gui::known(const std::string& name, const char* op) const {
  if (exists(name)) return true;
  engine_.log.line(std::string("gui: ") + op + ": no widget named " + name);
  return false;
}

bool Gui::setCaption(const std::string& name, const std::string& caption) {
  if (!known(name, "setCaption")) return false;
  Widget& w = *find(name);
  w.caption_ = caption;
  w.redraw();
  return true;
}

bool Gui::setIcon(const std::string& name, int icon) {
  if (!known(name, "setIcon")) return false;
  Widget& w = *find(name);
  // A number outside 1 to kIconCount is no failure: 65 or -1 clears the icon and the call still
  // returns true.
  w.icon_ = icon >= 1 && icon <= kIconCount ? icon : 0;
  w.redraw();
  return true;
}

bool Gui::setEnabled(const std::string& name, bool enabled) {
  if (!known(name, "setEnabled")) return false;
  Widget& w = *find(name);
  w.enabled_ = enabled;
  // The dimming goes on inner_, while show() and hide() drive the alpha of node_, so disabling a
  // widget in the middle of a fade leaves the fade alone.
  w.inner_->setAlpha(enabled ? 1 : w.theme_.disabledOpacity);
  return true;
}

bool Gui::setValue(const std::string& name, double value) {
  if (!known(name, "setValue")) return false;
  Widget* w = find(name);
  if (auto* v = dynamic_cast<ValueControl*>(w)) v->set(value);
  else if (auto* sw = dynamic_cast<Switch*>(w)) sw->set(value != 0);
  else {
    engine_.log.line("gui: setValue: " + name + " holds no value");
    return false;
  }
  return true;
}

bool Gui::setProperty(const std::string& name, const std::string& key, bool value) {
  if (!known(name, "setProperty")) return false;
  find(name)->properties_[key] = value;
  return true;
}

std::optional<bool> Gui::property(const std::string& name, const std::string& key) const {
  const Widget* w = find(name);
  if (w == nullptr) return std::nullopt;
  return w->property(key);
}

// Showing and hiding.

// ---- showing, hiding and destroying ----

bool Gui::show(const std::string& name, bool fade) {
  if (!known(name, "show")) return false;
  Widget& w = *find(name);
  // visible_ is the state asked for, not what is on screen. During a fade-out it is already false,
  // so a show() then goes ahead.
  if (w.visible_) return true;
  // A fade-out left running would end by hiding the node that is being shown here.
  engine_.transitions.cancel(w.fade_);
  w.fade_ = {};
  w.visible_ = true;
  w.node_->setVisible(true);
  if (!fade) {
    w.node_->setAlpha(w.opacity_);
    return true;
  }
  // The callback holds a plain pointer to the widget; destroyTree cancels the fade before the
  // widget is given up.
  Widget* self = &w;
  w.fade_ = engine_.transitions.to(*w.node_, Tween{.alpha = w.opacity_}, kFadeMs, [self] { self->fade_ = {}; });
  return true;
}

bool Gui::hide(const std::string& name, bool fade) {
  if (!known(name, "hide")) return false;
  Widget& w = *find(name);
  if (!w.visible_) return true;
  engine_.transitions.cancel(w.fade_);
  w.fade_ = {};
  // Set at once, even for a fade: the node stays drawn until the fade ends, but offered() already
  // turns the widget down for focus.
  w.visible_ = false;
  if (!fade) {
    // Leaves the node as a finished fade-out does, with alpha 0 and not visible.
    w.node_->setAlpha(0);
    w.node_->setVisible(false);
    return true;
  }
  Widget* self = &w;
  w.fade_ = engine_.transitions.to(*w.node_, Tween{.alpha = 0.0}, kFadeMs, [self] {
    self->fade_ = {};
    self->node_->setVisible(false);
  });
  return true;
}

bool Gui::toFront(const std::string& name) {
  if (!known(name, "toFront")) return false;
  Widget& w = *find(name);
  // Only the drawing order changes. order_ and the window's children_ stay in creation order, so a
  // later layout() puts controls in the same sequence as before.
  if (Group* p = w.node_->parent()) p->toFront(*w.node_);
  return true;
}

// Destroying.

bool Gui::destroy(const std::string& name) {
  if (!known(name, "destroy")) return false;
  destroyTree(*find(name));
  // A depth above zero means a widget's own code is on the call stack, so its object has to wait
  // for the last leave(). The name is free already, and a handler may create a new widget under
  // it.
  if (depth_ == 0) flush();
  return true;
}

// Unlinks a widget and its controls without freeing them; the objects wait in the doomed lists for
// flush(). Each recursive call erases the control from children_, which is what ends the loop
// below.
void Gui::destroyTree(Widget& w) {
  // Controls first, last-made first, so a window never holds a dead control.
  while (!w.children_.empty()) destroyTree(*w.children_.back());
  w.dead_ = true;
  engine_.transitions.cancel(w.fade_);
  w.fade_ = {};
  // Stops other transitions still running on the node, besides the fade, before the node leaves
  // its group.
  engine_.transitions.cancelAll(*w.node_);
  if (auto* win = dynamic_cast<Window*>(&w)) win->stopGlide();
  if (Group* p = w.node_->parent()) {
    if (auto node = p->remove(*w.node_)) doomedNodes_.push_back(std::move(node));
  }
  if (w.parent_ != nullptr) {
    auto& sib = w.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &w), sib.end());
  }
  order_.erase(std::remove(order_.begin(), order_.end(), w.name_), order_.end());
  // w stays valid after the move, since only the owning pointer changes hands.
  auto it = live_.find(w.name_);
  if (it != live_.end()) {
    doomedWidgets_.push_back(std::move(it->second));
    live_.erase(it);
  }
}

// Automation.

// ---- automation ----

std::optional<Point> Gui::centre(const std::string& name) const {
  // "shop.close" is 10 characters, so the first 4 give the window name shop. A name that is just
  // the suffix fails the length test and is looked up as an ordinary widget.
  static const std::string kClose = ".close";
  if (name.size() > kClose.size() && name.compare(name.size() - kClose.size(), kClose.size(), kClose) == 0) {
    const auto* win = dynamic_cast<const Window*>(find(name.substr(0, name.size() - kClose.size())));
    if (win == nullptr) return std::nullopt;
    const Bounds c = win->closeBounds();
    if (c.w <= 0) return std::nullopt;
    // closeBounds() is in the window's own coordinates, so its middle goes through the node's
    // world transform. A width of zero means there is no close button.
    return win->node().worldTransform().apply({c.x + c.w / 2, c.y + c.h / 2});
  }
  const Widget* w = find(name);
  if (w == nullptr) return std::nullopt;
  return w->centre();
}

namespace {

// Shown as asked, with every window above it, and not faded out of sight.
bool offered(const Widget& w) {
  // hide() clears visible_ at once, so a widget that is both visible and fading must be fading in.
  // Its alpha may still be near zero, which is why the alpha test is skipped for it, and for a
  // control whose window is fading in.
  bool fadingIn = false;
  for (const Widget* p = &w; p != nullptr; p = p->parent()) {
    if (!p->visible()) return false;
    fadingIn = fadingIn || p->fading();
  }
  return w.node().worldVisible() && (fadingIn || w.node().worldAlpha() > 0.01);
}

}  // namespace

void Gui::focusTargets(std::vector<FocusTarget>& out) const {
  for (const std::string& name : order_) {
    const Widget& w = *find(name);
    if (w.kind() == WidgetKind::Window || w.kind() == WidgetKind::Label) continue;
    if (!w.active() || !offered(w)) continue;
    const Bounds b = w.bounds();
    if (b.w <= 0 || b.h <= 0) continue;
    FocusTarget t{name, b.x, b.y, b.w, b.h, &w.node()};
    if (w.kind() == WidgetKind::Slider || w.kind() == WidgetKind::DragButton)
      // By name: the step may come after the control is gone.
      t.adjust = [this, name](int direction) {
        if (auto* v = dynamic_cast<ValueControl*>(find(name))) v->keyStep(direction);
      };
    out.push_back(std::move(t));
  }
}

void Gui::focusFronts(std::vector<FocusFront>& out) const {
  for (const std::string& name : order_) {
    const auto* win = dynamic_cast<const Window*>(find(name));
    if (win != nullptr && win->holdsFocus() && offered(*win)) out.push_back(FocusFront{name, &win->node()});
  }
}

std::optional<Point> Gui::frontCloseCentre() const {
  // Later children lie on top, so walking backwards meets the front-most node first. The inner
  // loop finds which window, if there is one, owns that node.
  const Group& layer = engine_.stage.guiLayer();
  for (auto it = layer.children().rbegin(); it != layer.children().rend(); ++it) {
    for (const std::string& name : order_) {
      const auto* win = dynamic_cast<const Window*>(find(name));
      if (win == nullptr || &win->node() != it->get()) continue;
      // A window that is hidden or does not hold the focus is passed over, and the search goes on
      // with the node behind it.
      if (!win->holdsFocus() || !offered(*win)) break;
      // The front window: its close button, or nothing.
      if (!win->active() || win->closeBounds().w <= 0) return std::nullopt;
      auto c = centre(name + ".close");
      // The hit may be a node deep inside the window, so its parents are climbed. Reaching the
      // window's node means nothing else covers the button; running out of parents means the tap
      // would land elsewhere.
      const DisplayObject* hit = c ? engine_.stage.hitTest(c->x, c->y) : nullptr;
      while (hit != nullptr && hit != &win->node()) hit = hit->parent();
      if (hit != nullptr) return c;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool Gui::reachable(const std::string& name) const {
  const Widget* w = find(name);
  if (w == nullptr || !offered(*w)) return false;
  // A hit on something inside the widget's node counts as well, so a window is reachable even when
  // one of its controls lies over its centre.
  const Point c = w->centre();
  for (const DisplayObject* hit = engine_.stage.hitTest(c.x, c.y); hit != nullptr; hit = hit->parent())
    if (hit == &w->node()) return true;
  return false;
}

json Gui::snapshot() const {
  json out = json::object();
  for (const std::string& name : order_) {
    const Widget& w = *find(name);
    const Bounds b = w.bounds();
    // Stays null for a widget that holds no value. A switch is written as true or false and other
    // values as numbers. The json object sorts its keys, so widgets come out by name, not in
    // creation order.
    json value = nullptr;
    if (w.kind() == WidgetKind::Switch) value = w.value().value_or(0) != 0;
    else if (auto v = w.value()) value = *v;
    out[name] = json{{"kind", kindName(w.kind())},
                     {"parent", w.parent() != nullptr ? json(w.parent()->name()) : json(nullptr)},
                     {"visible", w.visible()},
                     {"fading", w.fading()},
                     {"alpha", w.alpha()},
                     {"x", b.x},
                     {"y", b.y},
                     {"w", b.w},
                     {"h", b.h},
                     {"enabled", w.enabled()},
                     {"caption", w.caption()},
                     {"captionScale", w.captionScale()},
                     {"captionFits", w.captionFits()},
                     {"icon", w.icon()},
                     {"value", value}};
  }
  return out;
}

}  // namespace zorbel::engine::gui
