// Looking nodes up anywhere below a group, for tests that need not know how a scene nests them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/display/group.hpp"

namespace zorbel::testing {

// Every node below `g`, depth first, in drawing order.
inline void eachNode(const engine::Group& g, const std::function<void(engine::DisplayObject&)>& f) {
  for (const auto& c : g.children()) {
    f(*c);
    if (const auto* sub = dynamic_cast<const engine::Group*>(c.get())) eachNode(*sub, f);
  }
}

// The nodes below `g` with this name, in drawing order.
inline std::vector<engine::DisplayObject*> nodesNamed(const engine::Group& g, const std::string& name) {
  std::vector<engine::DisplayObject*> out;
  eachNode(g, [&](engine::DisplayObject& n) {
    if (n.name() == name) out.push_back(&n);
  });
  return out;
}

}  // namespace zorbel::testing
