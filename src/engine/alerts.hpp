// Modal alerts drawn above everything, with a listener told the button pressed.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorbel::engine {

class Engine;
class Group;
class DisplayObject;

// Modal alerts in the stage's alert layer, above everything: a dim backdrop that
// takes every touch, a box with a title, a message and buttons. Nothing blocks:
// the listener is called later, when a button is released.
class Alerts {
 public:
  // Told the button pressed, counted from 1.
  using Listener = std::function<void(int button)>;

  // `font` is the face of every alert's text.
  Alerts(Engine& engine, std::string font);
  ~Alerts();
  Alerts(const Alerts&) = delete;
  Alerts& operator=(const Alerts&) = delete;

  // The one button of an alert opened without any, in the game's language.
  void setDefaultButton(std::string caption) { defaultButton_ = std::move(caption); }
  // The alerts opened from now on draw their text `scale` times its size (1 as made; held to 1 .. 2),
  // a title or button caption too wide for its room drawn smaller.
  void setTextScale(double scale);
  double textScale() const { return textScale_; }
  // Opens an alert on top of any open ones; no buttons gives the default button alone.
  // Returns its id, for dismiss().
  int show(const std::string& title, const std::string& message, std::vector<std::string> buttons,
           Listener listener = {});
  // Presses button n (from 1) of the front-most alert: it closes, then its listener runs.
  // False (nothing happens) when no alert is open or n is out of range.
  bool press(int n);
  // Closes the front-most alert without a button; its listener is not called.
  bool dismiss();
  // Closes the alert with that id without a button, if it is still open.
  bool dismiss(int id);

  std::size_t openCount() const { return open_.size(); }
  // The open alerts, oldest first: title, message, buttons.
  nlohmann::json snapshot() const;
  // Each open alert's lines as wrapped, in the order of snapshot, and whether its text fits its box.
  nlohmann::json layout() const;
  // Content-coordinate centre of button n (from 1) of the front-most alert, if any.
  std::optional<std::pair<double, double>> buttonCentre(int n) const;
  // The centre of the front-most alert's last button, which declines (or is its only one):
  // the one Escape presses.
  std::optional<std::pair<double, double>> cancelCentre() const;

 private:
  struct Open;
  class Node;
  std::string defaultButton_ = "OK";
  void close(std::size_t index, int button);
  void flush();

  Engine& engine_;
  std::string font_;
  int nextId_ = 0;
  double textScale_ = 1;
  std::vector<std::unique_ptr<Open>> open_;
  std::vector<std::unique_ptr<Open>> closed_;
  std::vector<std::unique_ptr<DisplayObject>> doomedNodes_;
  int depth_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace zorbel::engine
