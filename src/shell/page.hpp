// The page around the game, where there is one: the browser build's bridge to its page.
// A desktop run has no page, and these do nothing there.
#pragma once
#include "engine/assets.hpp"
#include "engine/automation.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"

namespace zorbel::shell::page {

// Keeps saved data beyond the page's life: after every write of the store its folder is
// copied to the browser's storage, one copy at a time, the newest waiting its turn. A copy
// that fails is said once; the values stay in memory, and the next write tries again.
void keepStore(engine::Store& store, engine::Log& log);

// Tells the assets when the page's art is still arriving (it downloads while the loading
// screen shows).
void watchArt(engine::Assets& assets);

// Once the first frame is drawn: the automation commands as window.zorbelCommand(line), which
// answers each line's JSON as a string. The clock is the browser's own there, so `wait` is
// refused with its reason.
void exposeCommands(engine::Automation& automation);

}  // namespace zorbel::shell::page
