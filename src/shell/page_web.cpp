// The browser build's bridge to its page (built only there): the store copied to IndexedDB,
// the automation commands, and the page told when the game is up.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "shell/page.hpp"

// The queue of copies lives in the page (pre.js): FS.syncfs admits one at a time.
EM_JS(void, zorbel_page_mirror, (double write), { Module['zorbelMirror'](write); });

EM_JS(void, zorbel_page_ready, (), {
  if (Module['onGameReady']) Module['onGameReady']();
});

namespace zorbel::shell::page {

namespace {

// The one store and automation of the page, set once at start-up.
struct Bridge {
  engine::Store* store = nullptr;
  engine::Log* log = nullptr;
  engine::Automation* automation = nullptr;
  bool failureSaid = false;
  std::string answer;  // the last command's, read by the page before the next
};

Bridge& bridge() {
  static Bridge b;
  return b;
}

}  // namespace

void keepStore(engine::Store& store, engine::Log& log) {
  bridge().store = &store;
  bridge().log = &log;
  store.setMirror([](std::uint64_t write) { zorbel_page_mirror(static_cast<double>(write)); });
}

void watchArt(engine::Assets& assets) {
  assets.setArriving([] { return EM_ASM_INT({ return Module['zorbelArtArriving'] ? 1 : 0; }) != 0; });
}

void exposeCommands(engine::Automation& automation) {
  automation.addCommand("wait", [](const engine::Automation::Args&) {
    return engine::Automation::error(
        "wait moves a headless run's clock; the page's clock is the browser's own and runs by itself: "
        "wait in the page (for example with setTimeout), then ask again");
  });
  bridge().automation = &automation;
  zorbel_page_ready();
}

}  // namespace zorbel::shell::page

using zorbel::shell::page::bridge;

// A copy of the store's folder ended: the writes up to `write` are in IndexedDB, or not.
extern "C" EMSCRIPTEN_KEEPALIVE void zorbel_mirrored(double write, int ok, const char* why) {
  auto& b = bridge();
  if (b.store == nullptr) return;
  b.store->mirrored(static_cast<std::uint64_t>(write), ok != 0);
  if (ok == 0 && !b.failureSaid) {
    b.failureSaid = true;
    b.log->line(std::string("saved data: the browser would not keep it (") + (why != nullptr ? why : "unknown") +
                "); your progress stays while this page is open, and each save tries again");
  } else if (ok != 0 && b.failureSaid) {
    b.failureSaid = false;
    b.log->line("saved data: the browser keeps it again");
  }
}

// One automation command line; its JSON answer, or "" for a blank line or a comment.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zorbel_command(const char* line) {
  auto& b = bridge();
  if (b.automation == nullptr) {
    b.answer = R"({"ok":false,"error":"the game has not started yet"})";
  } else {
    const auto answer = b.automation->execute(line == nullptr ? "" : line);
    b.answer = answer ? answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "";
  }
  return b.answer.c_str();
}
