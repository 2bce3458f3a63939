// Saving a box of three keys against the least a durable save can do: the same bytes
// written to a file in the same folder and flushed to the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench_app.hpp"
#include "engine/store/store.hpp"

namespace zorbel::bench {
namespace {

// The three keys of the settings box, changed on every save so each one writes.
void fill(engine::Box& box, std::int64_t i) {
  box.store("OnOff", i % 2 == 0);
  box.store("volume", static_cast<double>(i % 100) / 100.0);
  box.store("timer", 5000 + i % 10000);
}

void SaveBoxOfThreeKeys(benchmark::State& state) {
  TempFolder folder;
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(folder.path() / "zorbel.db", log);
  engine::Box box = store->openBox("settings");
  std::int64_t i = 0;
  for (int warm = 0; warm < 20; ++warm) {
    fill(box, i++);
    box.save();
  }
  for (auto _ : state) {
    fill(box, i++);
    if (!box.save()) return state.SkipWithError("the save failed");
  }
  state.counters["bytes"] = static_cast<double>(engine::toJson(box.values()).dump().size());
}
BENCHMARK(SaveBoxOfThreeKeys)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void WriteSameBytesAndFsync(benchmark::State& state) {
  TempFolder folder;
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(folder.path() / "zorbel.db", log);
  engine::Box box = store->openBox("settings");
  const std::string file = (folder.path() / "settings.json").string();
  std::int64_t i = 0;
  auto write = [&] {
    fill(box, i++);
    const std::string bytes = engine::toJson(box.values()).dump();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
  };
  for (int warm = 0; warm < 20; ++warm) write();
  for (auto _ : state)
    if (!write()) return state.SkipWithError("the write failed");
  state.counters["bytes"] = static_cast<double>(engine::toJson(box.values()).dump().size());
}
BENCHMARK(WriteSameBytesAndFsync)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace
}  // namespace zorbel::bench
