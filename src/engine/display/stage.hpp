// The top of the display tree: scene, GUI, alert and ads layers over 320 x 480 content.
#pragma once
#include <map>
#include <memory>

#include "engine/display/group.hpp"

namespace zorbel::engine {

// The top of the display tree: the scene layer, the GUI layer above it, then
// adverts and alerts. Touches go to the front-most visible object with a handler;
// the object that took "began" keeps the rest of that touch.
class Stage {
 public:
  static constexpr double kContentWidth = 320;
  static constexpr double kContentHeight = 480;

  Stage();

  Group& root() { return *root_; }
  const Group& root() const { return *root_; }
  Group& sceneLayer() { return *scenes_; }
  Group& guiLayer() { return *gui_; }
  Group& adsLayer() { return *ads_; }
  Group& alertLayer() { return *alerts_; }

  // Delivers one touch in content coordinates; returns the object that handled it, if any.
  DisplayObject* dispatchTouch(TouchPhase phase, double x, double y, int touchId = 0);
  // The object a touch at (x, y) would reach first, without delivering anything.
  DisplayObject* hitTest(double x, double y) const;

  // True when something visible changed since the last clearDirty().
  bool dirty() const { return root_->dirty(); }
  // Marks every node clean after a frame has been drawn.
  void clearDirty();

 private:
  struct Focus {
    DisplayObject* obj;
    std::weak_ptr<void> life;
    double startX, startY;
  };
  std::unique_ptr<Group> root_;
  Group* scenes_;
  Group* gui_;
  Group* ads_;
  Group* alerts_;
  std::map<int, Focus> focus_;
};

}  // namespace zorbel::engine
