#include "services/gc.hpp"

#include "engine/engine.hpp"
#include "engine/store/store.hpp"
#include "shell/globals.hpp"

namespace zorbel::services {

// Interim module until the game network lands: it keeps the load-time diagnostics and
// the score line, and talks to no provider yet.
gc::gc(engine::Engine& engine, engine::Store& store, engine::GameNetwork& network, engine::Alerts& alerts,
       const engine::Settings& settings, const shell::Globals& globals)
    : engine_(engine), store_(store), network_(network), alerts_(alerts), settings_(settings), globals_(globals) {
  engine_.log.line("called gc ");
}

void gc::leaderboards_button(int) {}

void gc::updateHighScore(double score, int operationIndex) {
  engine_.log.line(" score " + std::to_string(static_cast<long long>(score)) + " to leaderboards id = " +
                   std::to_string(operationIndex));
}

void gc::onSystemEvent(const std::string&) {}
void gc::onLoginResult(bool) {}
void gc::showOfflineAlert() {}

}  // namespace zorbel::services
