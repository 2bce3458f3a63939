// Modal alerts: layout, drawing and button presses of the alert boxes.
#include "engine/alerts.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/display/canvas.hpp"
#include "engine/display/stage.hpp"
#include "engine/engine.hpp"
#include "engine/gui/press.hpp"

namespace zorbel::engine {

namespace {

// Sizes are in content units. The padding leaves 264 - 2 * 16 = 232 for text and buttons, so two
// buttons side by side are (232 - 8) / 2 = 112 wide each.
constexpr double kBoxWidth = 264;
constexpr double kPad = 16;
constexpr double kTitleSize = 19;
constexpr double kMessageSize = 15;
constexpr double kButtonHeight = 40;
constexpr double kButtonGap = 8;

// A word too long for a line of its own is drawn smaller, down to this share of its size.
constexpr double kSmallestText = 0.6;

// Opaque black; draw() thins it to 0.45 for the dimmed screen and 0.25 for the box's shadow.
constexpr Color kDim{0, 0, 0, 255};
constexpr Color kBoxTop{255, 255, 255, 255};
constexpr Color kBoxBottom{236, 240, 250, 255};
constexpr Color kBoxEdge{170, 180, 210, 255};
constexpr Color kTitle{30, 34, 64, 255};
constexpr Color kMessage{62, 66, 96, 255};
// Deep enough for white captions to read at 4.5 : 1 and more.
constexpr Color kButtonTop{40, 110, 214, 255};
constexpr Color kButtonBottom{24, 84, 180, 255};
constexpr Color kButtonDown{18, 66, 150, 255};
constexpr Color kButtonText{255, 255, 255, 255};

// All four edges count as inside. Buttons lie 8 units apart, so a point is never in two of them.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  bool has(double px, double py) const { return px >= x && py >= y && px <= x + w && py <= y + h; }
};

// One line of an alert's text at the size it is drawn.
struct Line {
  std::string text;
  double size;
};

}  // namespace

// State of one alert. Its node and touch handler refer to it by address, so it lives on the heap,
// where growth of open_ does not move it, and after closing it stays in closed_ until flush() has
// destroyed the node.
struct Alerts::Open {
  int id = 0;
  std::string title, message;
  std::vector<std::string> buttons;
  Listener listener;
  Group* node = nullptr;
  Box box;
  double titleLineH = 0, lineH = 0;
  std::vector<Line> titleLines, lines;
  std::vector<double> buttonSizes;  // each label's size, smaller where it would not fit
  bool textFits = true;             // false when some text is wider than its room even at the smallest size
  std::vector<Box> buttonBoxes;     // content coordinates
  int held = 0;                  // the button a touch began on, from 1
  bool heldInside = false;
  gui::PressBehaviour press{gui::PressRule{.anyFinger = true}};
  const Engine* engine = nullptr;
  std::string font;
  double textWidth(const std::string& t, double size) const;
  double textHeight(const std::string& t, double size) const;
};

namespace {

// Without a measurer, or for empty text, the size is estimated from the byte count: 10 bytes at
// size 15 give 0.55 * 15 * 10 = 82.5 wide and 1.2 * 15 = 18 high.
TextSize measure(const Engine& e, const std::string& font, double size, const std::string& text) {
  if (const TextMeasurer* m = e.assets.measurer(); m != nullptr && !text.empty()) return m->measure(font, size, text);
  return {0.55 * size * static_cast<double>(text.size()), 1.2 * size};
}

}  // namespace

double Alerts::Open::textWidth(const std::string& t, double size) const { return measure(*engine, font, size, t).w; }
double Alerts::Open::textHeight(const std::string& t, double size) const { return measure(*engine, font, size, t).h; }

namespace {

// Fills each line greedily, one paragraph per newline. Runs of blanks shrink to one space, an
// empty paragraph stays as an empty line, and empty text gives no lines.
std::vector<std::string> wrapWords(const Engine& e, const std::string& font, double size, const std::string& text,
                                   double width) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string para;
  while (std::getline(paragraphs, para)) {
    std::istringstream words(para);
    std::string word, line;
    while (words >> word) {
      const std::string tryLine = line.empty() ? word : line + " " + word;
      // The first word of a line is taken whatever its width, so an overlong word stands alone and
      // is left for fitted() to shrink.
      if (!line.empty() && measure(e, font, size, tryLine).w > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = tryLine;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// The size text is drawn at to fit width: size itself, or smaller down to kSmallestText; fits says whether it does.
double fitted(const Engine& e, const std::string& font, double size, const std::string& text, double width, bool& fits) {
  // For a width of 232, text 290 wide at size 20 is drawn at 20 * 232 / 290 = 16. Text 580 wide
  // would need size 8 but stops at 12, where it is still too wide, so fits turns false. The flag
  // is only ever cleared, which lets one flag gather the result of many calls.
  const double w = measure(e, font, size, text).w;
  if (w <= width) return size;
  const double scaled = std::max(kSmallestText * size, size * width / w);
  // Half a unit of slack, as for a control's caption: the measure at the smaller size may round up.
  if (measure(e, font, scaled, text).w > width + 0.5) fits = false;
  return scaled;
}

// Lines at most width wide, broken between words; a word wider than a line alone is drawn smaller.
std::vector<Line> wrap(const Engine& e, const std::string& font, double size, const std::string& text, double width,
                       bool& fits) {
  std::vector<Line> out;
  for (std::string& line : wrapWords(e, font, size, text, width)) {
    // The size is worked out before the line is moved away. Lines of several words already fit and
    // keep the full size.
    const double at = fitted(e, font, size, line, width, fits);
    out.push_back({std::move(line), at});
  }
  return out;
}

}  // namespace

// Draws one alert and takes every touch on the screen while it is open.
class Alerts::Node final : public CustomNode {
 public:
  // Both arguments are kept by reference: the Open must outlive the node, and the font is the one
  // the Alerts object holds.
  Node(const Open& open, const std::string& font) : open_(open), font_(font) { setAnchor(0, 0); }
  double width() const override { return Stage::kContentWidth; }
  double height() const override { return Stage::kContentHeight; }
  // Claiming every point is what makes the alert modal: touches beside the box end here too and do
  // not reach what lies below.
  bool contains(Point) const override { return true; }
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;

 private:
  const Open& open_;
  const std::string& font_;
};

Alerts::Alerts(Engine& engine, std::string font) : engine_(engine), font_(std::move(font)) {
  // The front-most alert's buttons, "alert:1" first, for the keyboard.
  engine_.focus.addSource(life_, [this](std::vector<FocusTarget>& out) {
    if (open_.empty()) return;
    // The newest alert is last in open_ and lies in front, so only its buttons are offered. Their
    // boxes are in the same order as the button numbers, which start at 1.
    const Open& o = *open_.back();
    for (std::size_t i = 0; i < o.buttonBoxes.size(); ++i) {
      const Box& b = o.buttonBoxes[i];
      out.push_back(FocusTarget{"alert:" + std::to_string(i + 1), b.x, b.y, b.w, b.h, o.node});
    }
  });
  // Each open alert holds the keys while it is the front-most.
  engine_.focus.addFronts(life_, [this](std::vector<FocusFront>& out) {
    for (const auto& o : open_) out.push_back(FocusFront{"alert#" + std::to_string(o->id), o->node});
  });
}

Alerts::~Alerts() {
  // Open alerts are taken off the stage without calling their listeners.
  for (auto& o : open_)
    if (Group* parent = o->node->parent()) parent->remove(*o->node);
  doomedNodes_.clear();
}

int Alerts::show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                 Listener listener) {
  // An alert without buttons could not be closed by touch, so it gets the default one.
  if (buttons.empty()) buttons.push_back(defaultButton_);
  auto o = std::make_unique<Open>();
  o->id = ++nextId_;
  o->title = title;
  o->message = message;
  o->buttons = std::move(buttons);
  o->listener = std::move(listener);
  o->engine = &engine_;
  o->font = font_;

  // Layout: the wrapped title and message, then the buttons side by side (two at most) or stacked.
  const double inner = kBoxWidth - 2 * kPad;
  o->titleLines =
      title.empty() ? std::vector<Line>{} : wrap(engine_, font_, kTitleSize * textScale_, title, inner, o->textFits);
  // The height of the title as one unwrapped line at full size; each wrapped line advances by it,
  // even one drawn smaller.
  o->titleLineH = title.empty() ? 0 : measure(engine_, font_, kTitleSize * textScale_, title).h;
  o->lines = message.empty() ? std::vector<Line>{}
                             : wrap(engine_, font_, kMessageSize * textScale_, message, inner, o->textFits);
  // One line height serves the whole message, with a tenth added as spacing, so shrunken lines do
  // not change the layout.
  o->lineH = measure(engine_, font_, kMessageSize * textScale_, "Ag").h * 1.1;
  const bool sideBySide = o->buttons.size() <= 2;
  const std::size_t rows = sideBySide ? 1 : o->buttons.size();
  const double titleH = static_cast<double>(o->titleLines.size()) * o->titleLineH;
  double h = kPad + titleH + (titleH > 0 ? 8 : 0) + static_cast<double>(o->lines.size()) * o->lineH + kPad;
  h += static_cast<double>(rows) * kButtonHeight + static_cast<double>(rows - 1) * kButtonGap + kPad;
  o->box = {(Stage::kContentWidth - kBoxWidth) / 2, (Stage::kContentHeight - h) / 2, kBoxWidth, h};
  double by = o->box.y + h - kPad - static_cast<double>(rows) * kButtonHeight -
              static_cast<double>(rows - 1) * kButtonGap;
  const std::size_t n = o->buttons.size();
  // A single button takes the full 232 and two take 112 each; three or more are stacked at full
  // width. Three rows need 3 * 40 + 2 * 8 = 136.
  const double buttonW =
      sideBySide ? (inner - static_cast<double>(n - 1) * kButtonGap) / static_cast<double>(n) : inner;
  for (std::size_t i = 0; i < n; ++i) {
    if (sideBySide) {
      const double bw = buttonW;
      o->buttonBoxes.push_back({o->box.x + kPad + static_cast<double>(i) * (bw + kButtonGap), by, bw, kButtonHeight});
    } else {
      o->buttonBoxes.push_back({o->box.x + kPad, by, inner, kButtonHeight});
      by += kButtonHeight + kButtonGap;
    }
    // A label keeps a margin of half the button's height, as far as its rounded ends go.
    o->buttonSizes.push_back(fitted(engine_, font_, (kMessageSize + 1) * textScale_, o->buttons[i],
                                    o->buttonBoxes.back().w - kButtonHeight / 2, o->textFits));
  }

  auto group = std::make_unique<Group>();
  group->setName("alert");
  auto node = std::make_unique<Node>(*o, font_);
  node->setName("alert");
  // Taken before o is moved into open_; the move passes on ownership but leaves the object at the
  // same address, so the handler can keep this pointer.
  Open* raw = o.get();
  node->setTouchHandler([this, raw](DisplayObject&, const TouchEvent& ev) {
    // While depth_ is above 0, closed alerts and their nodes are only set aside. Without it,
    // close() below would destroy this very handler while it runs.
    ++depth_;
    // The number of the button under the finger, from 1, or 0 when there is none.
    const int at = [&] {
      for (std::size_t i = 0; i < raw->buttonBoxes.size(); ++i)
        if (raw->buttonBoxes[i].has(ev.x, ev.y)) return static_cast<int>(i) + 1;
      return 0;
    }();
    // A press comes down on a button; it holds that one until a lift over it chooses it.
    const int button = raw->held;
    // On the way down any button counts as inside, afterwards only the held one. A finger that
    // lands on button 1 and lifts over button 2 has at 2 and button 1, so it chooses nothing.
    const bool inside = ev.phase == TouchPhase::Began ? at != 0 : button != 0 && at == button;
    const gui::PressEvent e = raw->press.feed(ev, inside, at != 0);
    // A release clears held, which is why the choice below uses the copy in button.
    raw->held = !raw->press.held() ? 0 : e == gui::PressEvent::Pressed ? at : button;
    raw->heldInside = raw->press.heldInside();
    if (e == gui::PressEvent::ReleasedInside) {
      // The alert is looked up by address because its index changes when older ones close; if it
      // is no longer open, nothing happens.
      for (std::size_t i = 0; i < open_.size(); ++i)
        if (open_[i].get() == raw) {
          close(i, button);
          break;
        }
    }
    // After a close, raw waits in closed_ and its node in doomedNodes_, so both can still be used
    // here.
    if (raw->node != nullptr) raw->node->invalidate();
    if (--depth_ == 0) flush();
    return true;
  });
  group->insert(std::move(node));
  // The group on the alert layer is kept as the node, so removing it takes the drawing node along.
  o->node = &engine_.stage.alertLayer().insert(std::move(group));
  const int id = o->id;
  open_.push_back(std::move(o));
  return id;
}

void Alerts::close(std::size_t index, int button) {
  std::unique_ptr<Open> o = std::move(open_[index]);
  // The alert leaves open_ before its listener runs, so a listener that shows, presses or
  // dismisses alerts works on the remaining ones.
  open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
  if (Group* parent = o->node->parent())
    if (auto node = parent->remove(*o->node)) doomedNodes_.push_back(std::move(node));
  // Moved to a local, the listener stays alive for the whole call, whatever it does to the alerts.
  Listener listener = std::move(o->listener);
  o->listener = {};
  closed_.push_back(std::move(o));
  ++depth_;
  // Button 0 means dismissed: the alert goes away and the listener is not told.
  if (button > 0 && listener) listener(button);
  if (--depth_ == 0) flush();
}

void Alerts::flush() {
  // Both lists are emptied into locals first, so destructors that come back here find nothing to
  // free twice.
  auto nodes = std::move(doomedNodes_);
  doomedNodes_.clear();
  // Nodes refer to their Open and must go first. Left to the end of the function, the locals would
  // be destroyed in reverse order, the alerts before the nodes.
  nodes.clear();
  auto closed = std::move(closed_);
  closed_.clear();
}

// Clamping would let NaN through, so values that are not finite become 1. The scale is used when
// an alert is laid out, so alerts already open keep their size.
void Alerts::setTextScale(double scale) { textScale_ = std::isfinite(scale) ? std::clamp(scale, 1.0, 2.0) : 1.0; }

// Closes the front alert through the same close() as a touch, so the listener gets the same
// number. Anything outside 1 to the number of buttons is refused.
bool Alerts::press(int n) {
  if (open_.empty()) return false;
  const Open& front = *open_.back();
  if (n < 1 || n > static_cast<int>(front.buttons.size())) return false;
  close(open_.size() - 1, n);
  return true;
}

bool Alerts::dismiss() {
  if (open_.empty()) return false;
  close(open_.size() - 1, 0);
  return true;
}

// Reaches an alert at any depth by the id show() returned; false when it is already closed.
bool Alerts::dismiss(int id) {
  for (std::size_t i = 0; i < open_.size(); ++i)
    if (open_[i]->id == id) {
      close(i, 0);
      return true;
    }
  return false;
}

nlohmann::json Alerts::snapshot() const {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& o : open_) out.push_back({{"title", o->title}, {"message", o->message}, {"buttons", o->buttons}});
  return out;
}

nlohmann::json Alerts::layout() const {
  nlohmann::json out = nlohmann::json::array();
  const auto texts = [](const std::vector<Line>& lines) {
    std::vector<std::string> t;
    for (const Line& l : lines) t.push_back(l.text);
    return t;
  };
  for (const auto& o : open_)
    out.push_back({{"titleLines", texts(o->titleLines)}, {"messageLines", texts(o->lines)}, {"textFits", o->textFits}});
  return out;
}

std::optional<std::pair<double, double>> Alerts::buttonCentre(int n) const {
  if (open_.empty()) return std::nullopt;
  const Open& o = *open_.back();
  if (n < 1 || n > static_cast<int>(o.buttonBoxes.size())) return std::nullopt;
  const auto& b = o.buttonBoxes[static_cast<std::size_t>(n - 1)];
  return std::pair<double, double>{b.x + b.w / 2, b.y + b.h / 2};
}

std::optional<std::pair<double, double>> Alerts::cancelCentre() const {
  if (open_.empty()) return std::nullopt;
  // The last button counts as the cancel button; with a single button that is the only one.
  return buttonCentre(static_cast<int>(open_.back()->buttonBoxes.size()));
}

void Alerts::Node::draw(Canvas& c, const Affine& world, double alpha) const {
  const Open& o = open_;
  auto at = [&](double x, double y) { return world * Affine::translate(x, y); };
  // The alert's own alpha scales each share, so shade, shadow and box fade together.
  c.rect(world, Stage::kContentWidth, Stage::kContentHeight, kDim, kDim, 0, alpha * 0.45);
  c.rect(at(o.box.x + 3, o.box.y + 6), o.box.w, o.box.h, kDim, kDim, 16, alpha * 0.25);
  c.rect(at(o.box.x, o.box.y), o.box.w, o.box.h, kBoxTop, kBoxBottom, 16, alpha, kBoxEdge, 1.5);
  const double cx = o.box.x + o.box.w / 2;
  double y = o.box.y + kPad;
  auto centred = [&](const std::string& text, double size, Color color, double top) {
    if (text.empty()) return;
    // Measured at the line's own size, so a shrunken line is centred as well.
    const double w = o.textWidth(text, size);
    c.text(text, font_, size, color, false, at(cx - w / 2, top), alpha);
  };
  for (const Line& line : o.titleLines) {
    centred(line.text, line.size, kTitle, y);
    y += o.titleLineH;
  }
  // The same gap of 8 that show() adds to the box's height below a title; the two must agree or
  // the message runs towards the buttons.
  if (!o.titleLines.empty()) y += 8;
  for (const Line& line : o.lines) {
    centred(line.text, line.size, kMessage, y);
    y += o.lineH;
  }
  for (std::size_t i = 0; i < o.buttonBoxes.size(); ++i) {
    const Box& b = o.buttonBoxes[i];
    // Sliding off the held button shows it as up again, and sliding back shows it pressed, because
    // held stays set while heldInside follows the finger.
    const bool down = o.heldInside && o.held == static_cast<int>(i) + 1;
    c.rect(at(b.x, b.y), b.w, b.h, down ? kButtonDown : kButtonTop, down ? kButtonDown : kButtonBottom, 12, alpha);
    const std::string& label = o.buttons[i];
    const double size = o.buttonSizes[i];
    const double w = o.textWidth(label, size);
    const double h = o.textHeight(label, size);
    c.text(label, font_, size, kButtonText, false, at(b.x + (b.w - w) / 2, b.y + (b.h - h) / 2), alpha);
  }
}

}  // namespace zorbel::engine
