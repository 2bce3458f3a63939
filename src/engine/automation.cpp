// The headless command interface: parsing lines, the built-in commands and the state snapshot.
#include "engine/automation.hpp"

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "engine/engine.hpp"

namespace zorbel::engine {

using nlohmann::json;

// ---- answers and arguments ----

json Automation::ok(json extra) {
  json j = json::object();
  j["ok"] = true;
  // The extra fields are copied after "ok" is set, so an extra field of that name would replace
  // it.
  for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  return j;
}

json Automation::error(const std::string& message) { return json{{"ok", false}, {"error", message}}; }

// There is no quoting: a run of blanks separates words, so an argument such as a file name cannot
// hold a blank.
Automation::Args Automation::split(const std::string& line) {
  Args out;
  std::string cur;
  for (char ch : line) {
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::optional<double> Automation::number(const std::string& s) {
  if (s.empty() || s.size() > 40) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The whole word must be used up, so "12px" is refused. strtod also reads "inf" and "nan", and
  // gives infinity for "1e999"; the finite test turns all of these away.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> Automation::wholeNumber(const std::string& s, int min, int max) {
  const auto v = number(s);
  // The range is tested before the cast, so the value fits an int. Whole values in other spellings
  // pass: "3.0" and "3e0" both give 3, while "2.5" gives nothing.
  if (!v || *v < min || *v > max || std::trunc(*v) != *v) return std::nullopt;
  return static_cast<int>(*v);
}

namespace {

std::optional<TouchPhase> phaseFrom(const std::string& s) {
  if (s == "began") return TouchPhase::Began;
  if (s == "moved") return TouchPhase::Moved;
  if (s == "ended") return TouchPhase::Ended;
  if (s == "cancelled") return TouchPhase::Cancelled;
  return std::nullopt;
}

json hitName(DisplayObject* hit) {
  if (hit == nullptr) return nullptr;
  return hit->name().empty() ? json("(unnamed)") : json(hit->name());
}

std::optional<WindowChange> windowChangeFrom(const std::string& s) {
  if (s == "minimized") return WindowChange::Minimized;
  if (s == "restored") return WindowChange::Restored;
  if (s == "focus-lost") return WindowChange::FocusLost;
  if (s == "focus-gained") return WindowChange::FocusGained;
  if (s == "resized") return WindowChange::Resized;
  return std::nullopt;
}

// "640x960" as two sizes a window can have.
std::optional<std::pair<int, int>> windowSizeFrom(const std::string& s) {
  // Splits at the first x. In "640x960x2" the second part is "960x2", which number() refuses
  // because it stops at the x.
  const auto x = s.find('x');
  if (x == std::string::npos) return std::nullopt;
  auto w = Automation::number(s.substr(0, x)), h = Automation::number(s.substr(x + 1));
  constexpr double kMax = 16384;
  if (!w || !h || *w < 1 || *h < 1 || *w > kMax || *h > kMax || *w != std::floor(*w) || *h != std::floor(*h))
    return std::nullopt;
  return std::pair{static_cast<int>(*w), static_cast<int>(*h)};
}

// Virtual waits above a day are refused: a typo must not freeze the run.
constexpr double kMaxWaitMs = 24.0 * 3600.0 * 1000.0;

}  // namespace

// ---- the commands ----

Automation::Automation(Engine& engine) : engine_(engine) {
  // Each built-in command checks its arguments before it touches the engine, so a refused line
  // changes nothing. The lambdas keep this, so the Automation must stay at its address while they
  // can run.
  addCommand("wait", [this](const Args& a) -> json {
    if (a.size() != 1) return error("usage: wait MS");
    auto ms = number(a[0]);
    if (!ms || *ms < 0 || *ms > kMaxWaitMs) return error("wait needs milliseconds from 0 to 86400000");
    // The wait moves the engine's clock forward rather than sleeping here; the answer gives the
    // time reached.
    engine_.advanceTo(engine_.clock.now() + msToUs(*ms));
    return ok({{"t", engine_.clock.nowMs()}});
  });
  addCommand("touch", [this](const Args& a) -> json {
    if (a.size() != 3) return error("usage: touch PHASE X Y");
    auto phase = phaseFrom(a[0]);
    auto x = number(a[1]), y = number(a[2]);
    if (!phase) return error("touch phase must be began, moved, ended or cancelled");
    if (!x || !y) return error("touch needs numeric X and Y");
    engine_.sampleNow();
    DisplayObject* target = engine_.stage.hitTest(*x, *y);
    // The name is copied before the dispatch, since a listener may remove the object that target
    // points to.
    json name = hitName(target);
    engine_.dispatch(InputEvent{InputEvent::Kind::Touch, *phase, *x, *y, 0});
    return ok({{"hit", name}});
  });
  addCommand("tap", [this](const Args& a) -> json {
    if (a.size() != 1) return error("usage: tap NAME");
    if (!locator_) return error("no widgets to tap");
    engine_.sampleNow();
    auto p = locator_(a[0]);
    if (!p) return error("no widget named " + a[0]);
    return tapAt(p->x, p->y);
  });
  addCommand("drag", [this](const Args& a) -> json {
    if (a.size() != 3) return error("usage: drag NAME DX DY");
    auto dx = number(a[1]), dy = number(a[2]);
    if (!dx || !dy) return error("drag needs numeric DX and DY");
    if (!locator_) return error("no widgets to drag");
    engine_.sampleNow();
    auto p = locator_(a[0]);
    if (!p) return error("no widget named " + a[0]);
    json name = hitName(engine_.stage.hitTest(p->x, p->y));
    engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, p->x, p->y, 0});
    const int steps = 10;
    // Ten moves, one frame of virtual time apart, so that listeners and animations see a gradual
    // drag. With DX 50 the moves land at 5, 10 and so on up to 50. The sum is done in doubles, so
    // small distances are not cut to zero, and the last move is where the touch ends.
    for (int i = 1; i <= steps; ++i) {
      engine_.advanceTo(engine_.clock.now() + msToUs(Engine::kFrameMs));
      engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Moved, p->x + *dx * i / steps,
                                  p->y + *dy * i / steps, 0});
    }
    engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, p->x + *dx, p->y + *dy, 0});
    return ok({{"hit", name}});
  });
  addCommand("key", [this](const Args& a) -> json {
    if (a.empty()) return error("usage: key NAME [down|up]");
    // SDL spells one key the game uses with a blank ("Keypad Enter").
    std::optional<std::string> phase;
    std::size_t words = a.size();
    // A last word of down or up is the phase only when another word comes before it. So "key down"
    // presses and releases the key named down, and "key down up" only releases it.
    if (words > 1 && (a.back() == "down" || a.back() == "up")) phase = a[--words];
    std::string name = a[0];
    for (std::size_t i = 1; i < words; ++i) name += " " + a[i];
    auto key = Keys::normalise(name);
    // Joined words are accepted for this one key alone, so a stray extra word is an error rather
    // than part of a name. The echoed name is cut to 64 bytes to keep the answer short.
    if (!key || (words > 1 && *key != "keypad enter")) return error("no key named " + name.substr(0, 64));
    engine_.sampleNow();
    InputEvent ev(InputEvent::Kind::Key);
    ev.key = name;
    // Without a phase the key goes down and then up; with one, the other half is skipped, which
    // lets a script hold a key across several lines.
    for (bool down : {true, false}) {
      if (phase && (*phase == "down") != down) continue;
      ev.down = down;
      engine_.dispatch(ev);
    }
    return ok();
  });
  addCommand("pad", [this](const Args& a) -> json {
    if (a.size() != 1) return error("usage: pad NAME");
    if (!Keys::padKey(a[0])) return error("no controller button named " + a[0].substr(0, 64));
    engine_.sampleNow();
    InputEvent ev(InputEvent::Kind::Pad);
    ev.key = a[0];
    engine_.dispatch(ev);
    ev.down = false;
    engine_.dispatch(ev);
    return ok();
  });
  addCommand("window", [this](const Args& a) -> json {
    auto change = a.empty() ? std::nullopt : windowChangeFrom(a[0]);
    const bool resize = change == WindowChange::Resized;
    // Only resized takes a second word; a missing or extra size gives the usage line.
    if (!change || a.size() != (resize ? 2u : 1u))
      return error("usage: window minimized|restored|focus-lost|focus-gained|resized WxH");
    InputEvent ev(InputEvent::Kind::Window);
    ev.window = *change;
    if (resize) {
      auto size = windowSizeFrom(a[1]);
      if (!size) return error("window resized needs a size such as 640x960");
      std::tie(ev.width, ev.height) = *size;
    }
    engine_.dispatch(ev);
    // Read after the dispatch, so the answer shows what the change did to the engine.
    return ok({{"suspended", engine_.suspended()}});
  });
  addCommand("state", [this](const Args&) -> json { return state(); });
  addCommand("screenshot", [this](const Args& a) -> json {
    if (a.size() != 1) return error("usage: screenshot FILE");
    if (engine_.backend() == nullptr) return error("no drawing backend in this run");
    engine_.sampleNow();
    std::string err;
    if (!engine_.backend()->screenshot(engine_.stage, a[0], err)) return error(err);
    return ok({{"file", a[0]}});
  });
  addCommand("quit", [this](const Args&) -> json {
    // This only asks for the end: run() still writes this answer and then stops before reading
    // another line.
    engine_.requestQuit();
    return ok();
  });
}

// A name already in use is replaced, built-in commands included.
void Automation::addCommand(const std::string& name, Command cmd) { commands_[name] = std::move(cmd); }

// ---- state and lines ----

void Automation::addState(const std::string& key, StatePart part) {
  for (auto& p : parts_)
    if (p.first == key) {
      p.second = std::move(part);
      return;
    }
  parts_.emplace_back(key, std::move(part));
}

// The hit is looked up before the touch is sent, because the tap itself may change the stage. No
// virtual time passes between press and release.
json Automation::tapAt(double x, double y) {
  json name = hitName(engine_.stage.hitTest(x, y));
  engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, x, y, 0});
  engine_.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, x, y, 0});
  return ok({{"hit", name}, {"x", x}, {"y", y}});
}

// Taking a snapshot has an effect: the log, sounds and addresses are drained, so a second call
// reports only what came after the first.
json Automation::state() {
  engine_.sampleNow();
  json s = json::object();
  s["t"] = engine_.clock.nowMs();
  s["scene"] = engine_.scenes.current();
  s["volume"] = engine_.audio.volume();
  auto focused = engine_.focus.current();
  s["focus"] = focused ? json(focused->name) : json(nullptr);
  s["focusShown"] = engine_.focus.shown();
  s["suspended"] = engine_.suspended();
  if (Backend* b = engine_.backend()) {
    const WindowInfo w = b->window();
    s["window"] = json{{"w", w.w},
                       {"h", w.h},
                       {"fullscreen", w.fullscreen},
                       {"content", {{"x", w.content.x}, {"y", w.content.y}, {"w", w.content.w}, {"h", w.content.h}}}};
  } else {
    s["window"] = nullptr;
  }
  // The parts run after the engine's own fields, so a part with the key "scene" would replace that
  // field. They run before the drains, so lines they log are in this same snapshot, but a part
  // named "log", "sounds" or "urls" would be overwritten.
  for (auto& [key, part] : parts_) s[key] = part();
  s["log"] = engine_.log.drain();
  s["sounds"] = engine_.audio.drainPlayed();
  json urls = json::array();
  for (auto& r : engine_.urls.drainRecords()) urls.push_back({{"url", r.url}, {"opened", r.opened}});
  s["urls"] = urls;
  return s;
}

std::optional<json> Automation::execute(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // The same blanks as split(), so a line of blanks alone never yields an empty command.
  std::size_t first = line.find_first_not_of(" \t\r");
  // Blank lines and lines starting with # get no answer at all. Past this point there is at least
  // one word, which makes words[0] valid.
  if (first == std::string::npos || line[first] == '#') return std::nullopt;
  Args words = split(line);
  auto it = commands_.find(words[0]);
  if (it == commands_.end()) return error("unknown command: " + words[0].substr(0, 64));
  Args args(words.begin() + 1, words.end());
  return it->second(args);
}

// ---- reading a script ----

LineReader::Result LineReader::next(std::string& line) {
  line.clear();
  // Reads straight from the stream buffer, which does not set the stream's flags; the code below
  // sets them by hand so that the next call sees the end.
  std::streambuf* buf = in_.rdbuf();
  if (buf == nullptr || !in_.good()) return Result::End;
  constexpr auto eof = std::char_traits<char>::eof();
  try {
    // Drops the rest of a line that was too long. It was counted when its start was read, so
    // number_ goes up only after this.
    if (skipping_) {
      int c = buf->sbumpc();
      while (c != eof && c != '\n' && c != '\0') c = buf->sbumpc();
      if (c == '\0') return Result::NotText;
      skipping_ = false;
      if (c == eof) {
        in_.setstate(std::ios::eofbit);
        return Result::End;
      }
    }
    ++number_;
    for (int c = buf->sbumpc();; c = buf->sbumpc()) {
      if (c == eof) {
        in_.setstate(std::ios::eofbit);
        // A last line without a newline still counts as a line; the end is then reported by the
        // next call.
        return line.empty() ? Result::End : Result::Line;
      }
      if (c == '\n') return Result::Line;
      if (c == '\0') {
        line.clear();
        return Result::NotText;
      }
      // Tested after the newline, so a line of exactly maxBytes_ bytes passes and one more byte
      // makes it too long. The text is never held beyond that limit.
      if (line.size() == maxBytes_) {
        line.clear();
        skipping_ = true;
        return Result::TooLong;
      }
      line.push_back(static_cast<char>(c));
    }
  } catch (...) {
    // A stream buffer reports a read error by throwing; the stream says so from then on.
    line.clear();
    in_.setstate(std::ios::badbit);
    return Result::End;
  }
}

// Runs commands one at a time until the input ends or a quit is requested. Returns 0 then, or 2
// when a NUL byte shows that the input is not text, with the line number in why.
int Automation::run(std::istream& in, std::ostream& out, std::string* why) {
  LineReader reader(in, kMaxLineBytes);
  std::string line;
  // Tested before each read, so after quit the loop does not wait for more input.
  while (!engine_.quitRequested()) {
    const auto read = reader.next(line);
    if (read == LineReader::Result::End) break;
    if (read == LineReader::Result::NotText) {
      if (why != nullptr) *why = "line " + std::to_string(reader.lineNumber()) + " holds a NUL byte";
      return 2;
    }
    if (read == LineReader::Result::TooLong) {
      out << error("line too long (over " + std::to_string(kMaxLineBytes) + " bytes); skipped").dump() << '\n'
          << std::flush;
      // A line that is too long costs one error answer, and the script goes on with the next line.
      continue;
    }
    auto answer = execute(line);
    // An answer may echo bytes from the script that are not valid UTF-8; dump() would throw on
    // them by default, so they are replaced. The flush lets a program at the other end of a pipe
    // read each answer before it sends the next command.
    if (answer) out << answer->dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
  }
  return 0;
}

}  // namespace zorbel::engine
