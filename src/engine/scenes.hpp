// Scene modules, scene effects and the scene manager that owns the showing scene.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/group.hpp"
#include "engine/focus_ring.hpp"
#include "engine/log.hpp"
#include "engine/scope.hpp"
#include "engine/transitions.hpp"

namespace zorbel::engine {

enum class SceneEffect { None, Fade, FromRight, FromTop, FromLeft, Flip };

// Parses "none", "fade", "fromRight", "fromTop", "fromLeft", "flip".
std::optional<SceneEffect> sceneEffectFromName(const std::string& name);
const char* sceneEffectName(SceneEffect e);

// A screen of the game: its constructor is its load-time work (run once, on first
// use), newScene() builds the screen. The clean hook is the returned group's `clean`
// when set, else the module's clean(). The other hooks are optional: whoever drives the
// screens asks them of any loaded module without knowing its type.
class SceneModule {
 public:
  virtual ~SceneModule() = default;
  // Builds the screen; `scope` lives exactly as long as the built screen.
  virtual std::unique_ptr<Group> newScene(Scope& scope) = 0;
  virtual void clean() {}

  // Its part of the automation's state; null when it has nothing to show now.
  virtual nlohmann::json stateJson() const { return nullptr; }
  // Adds what the keys may move to on its screen beside the controls, while it shows.
  virtual void focusTargets(std::vector<FocusTarget>& /*out*/) const {}
  // The content-coordinate centre of its numbered place `id` (a board space), while it shows one.
  virtual std::optional<Point> placeCentre(int /*id*/) const { return std::nullopt; }
  // Turns the sound on or off as its own switch does; false when it has no sound switch.
  virtual bool toggleSound() { return false; }
};

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<SceneModule>()>;
  static constexpr double kEffectMs = 400;

  SceneManager(Transitions& transitions, Log& log);
  ~SceneManager();

  // Makes a scene known by name; its module is created on the first request.
  void registerScene(const std::string& name, Factory factory);
  // Asks for a scene; it is built at the next safe point, after the caller returns.
  void gotoScene(const std::string& name, SceneEffect effect = SceneEffect::None);
  // Builds a requested scene, if any; the engine calls this between events.
  void processPending();
  // Called with each scene just built, before its first frame.
  void setOnBuilt(std::function<void(Group&)> fn) { onBuilt_ = std::move(fn); }

  const std::string& current() const { return current_.name; }
  bool transitioning() const { return static_cast<bool>(leaving_.group); }
  // The module of a scene that has been loaded, or nullptr.
  SceneModule* module(const std::string& name) const;
  Group* currentGroup() const { return current_.group; }
  Group& view() { return *view_; }
  // Hands the view (the group that holds the showing scene) to whoever places it in the tree.
  std::unique_ptr<Group> takeView() { return std::move(ownedView_); }

  // Called after every scene change with the new scene's name.
  void setOnChange(std::function<void(const std::string&)> fn) { onChange_ = std::move(fn); }

 private:
  struct Showing {
    std::string name;
    Group* group = nullptr;
    std::unique_ptr<Scope> scope;
  };
  void build(const std::string& name, SceneEffect effect);
  void finishLeaving();

  std::unique_ptr<Group> ownedView_;
  Group* view_;
  Transitions& transitions_;
  Log& log_;
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::unique_ptr<SceneModule>> modules_;
  Showing current_;
  Showing leaving_;
  TransitionHandle leavingMove_, enteringMove_;
  std::optional<std::pair<std::string, SceneEffect>> pending_;
  std::function<void(const std::string&)> onChange_;
  std::function<void(Group&)> onBuilt_;
};

}  // namespace zorbel::engine
