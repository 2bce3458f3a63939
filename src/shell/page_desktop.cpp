// The desktop has no page around the game: its store is on disk at every commit, and its
// automation is the headless script.
#include "shell/page.hpp"

namespace zorbel::shell::page {

void keepStore(engine::Store&, engine::Log&) {}

void watchArt(engine::Assets&) {}

void exposeCommands(engine::Automation&) {}

}  // namespace zorbel::shell::page
