// Key chords, controller buttons and the focus keys.
#include "engine/keys.hpp"

#include <array>
#include <cctype>
#include <vector>

namespace zorbel::engine {

namespace {

// Turns key presses into focus moves, taps and bound actions, and controller buttons into key
// names. bind and press both pass a chord through normalise, so its spelling is the same on both
// sides and the map lookups can be exact. press tries the focus moves, the confirm keys, escape
// and then the bound chords; an action bound to one of the earlier keys is stored but does not
// run.
std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, so bytes above ASCII go through unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Modifiers become flags and are written back in a fixed order, so "Shift+Control+A" and
// "ctrl+shift+a" both give "ctrl+shift+a".
std::optional<std::string> Keys::normalise(std::string_view chord) {
  bool ctrl = false, alt = false, shift = false;
  std::string_view rest = chord;
  // "+" alone, or at the end ("Ctrl++"), is the plus key itself.
  for (std::size_t plus; rest.size() > 1 && (plus = rest.find('+')) != std::string_view::npos && plus + 1 < rest.size();) {
    const std::string mod = lower(rest.substr(0, plus));
    if (mod == "ctrl" || mod == "control") ctrl = true;
    else if (mod == "alt") alt = true;
    else if (mod == "shift") shift = true;
    else return std::nullopt;
    rest.remove_prefix(plus + 1);
  }
  if (rest.empty() || rest.size() > 32) return std::nullopt;
  // Catches a modifier with no key: "Ctrl+" leaves the loop whole and is refused, while "Ctrl++"
  // has been cut down to "+" and passes.
  if (rest.size() > 1 && rest.back() == '+') return std::nullopt;
  for (char c : rest)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  std::string out;
  if (ctrl) out += "ctrl+";
  if (alt) out += "alt+";
  if (shift) out += "shift+";
  return out + lower(rest);
}

std::optional<std::string> Keys::padKey(std::string_view button) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPad{{
      {"dpad-up", "Up"},
      {"dpad-down", "Down"},
      {"dpad-left", "Left"},
      {"dpad-right", "Right"},
      {"a", "Return"},
      {"b", "Escape"},
  }};
  const std::string name = lower(button);
  for (const auto& [pad, key] : kPad)
    if (pad == name) return std::string(key);
  return std::nullopt;
}

bool Keys::bind(std::string_view chord, Action action) {
  auto key = normalise(chord);
  if (!key) return false;
  bound_[*key] = std::move(action);
  return true;
}

bool Keys::press(std::string_view chord, bool repeat) {
  auto key = normalise(chord);
  if (!key) return false;
  using Move = FocusRing::Move;
  static const std::map<std::string, Move> kMoves{{"up", Move::Up},     {"down", Move::Down},
                                                  {"left", Move::Left}, {"right", Move::Right},
                                                  {"tab", Move::Next},  {"shift+tab", Move::Previous}};
  if (auto m = kMoves.find(*key); m != kMoves.end()) {
    // On a value the ring has shown, Left and Right change it; Up, Down and Tab still leave it.
    if ((m->second == Move::Left || m->second == Move::Right) && focus_.shown()) {
      if (auto target = focus_.current(); target && target->adjust) {
        target->adjust(m->second == Move::Left ? -1 : 1);
        return true;
      }
    }
    focus_.move(m->second);
    return true;
  }
  // A held key repeats movement only: a held Return must not press a control again and again.
  if (repeat) return false;
  if (*key == "return" || *key == "space" || *key == "keypad enter") {
    auto target = focus_.current();
    // While the ring is hidden the player has not seen what Return would press, so the first
    // key only shows the ring. A front with a single control (an alert's one button) leaves
    // nothing to mistake: that first key presses it.
    if (!focus_.shown()) {
      const auto all = focus_.targets();
      const bool sole = all.size() == 1 && focus_.front().has_value();
      focus_.reveal();
      if (sole) tap_(all.front().centre());
      return true;
    }
    // A tap at a value control's centre would set it to the middle of its scale.
    if (!target || target->adjust) {
      focus_.reveal();
      return true;
    }
    tap_(target->centre());
    return true;
  }
  if (*key == "escape") {
    auto where = escape_ && !escapeOwner_.expired() ? escape_() : std::nullopt;
    if (!where) return false;
    tap_(*where);
    return true;
  }
  if (auto b = bound_.find(*key); b != bound_.end()) {
    Action action = b->second;  // a copy: the action may bind again
    action();
    return true;
  }
  return false;
}

}  // namespace zorbel::engine
