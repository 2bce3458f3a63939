// The saved-data file as found on disk: whatever it holds, the store opens, reads, saves,
// and a reopen reads back every save it reported as written.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"

namespace {

namespace fs = std::filesystem;
using zorbel::engine::Box;
using zorbel::engine::Log;
using zorbel::engine::Store;
using zorbel::engine::Value;
using Contents = std::map<std::string, Value>;

// One folder per process, in memory when there is a tmpfs: saves sync to disk every time.
class WorkDir {
 public:
  WorkDir() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "zorbel-store-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("store_fuzz: mkdtemp");
      std::abort();
    }
    // Set only after mkdtemp succeeded, so the destructor never removes a folder that was not
    // created here.
    path_ = pattern;
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const fs::path& path() const { return path_; }

  // Empties the folder but keeps it. Without this, a database, journal or set-aside copy from the
  // previous input could change what the next one does.
  void clear() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
  }

  // Counts entries whose file name contains the text; each comparison adds 0 or 1. The caller
  // compares two counts, one taken before a reopen and one after.
  std::size_t countContaining(std::string_view text) const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) {
      n += entry.path().filename().string().find(text) != std::string::npos;
    }
    return n;
  }

 private:
  fs::path path_;
};

bool verbose() {
  static const bool on = std::getenv("ZORBEL_FUZZ_VERBOSE") != nullptr;
  return on;
}

// Prints the log history before aborting, because the store's own lines tell what it did with the
// input.
[[noreturn]] void fail(const std::string& what, const Log& log) {
  std::fprintf(stderr, "store_fuzz: %s\n", what.c_str());
  for (const auto& line : log.history()) std::fprintf(stderr, "  log: %s\n", line.c_str());
  std::abort();
}

// Compares the held type first, so false never equals 0.0 and the std::get calls cannot throw on a
// mismatch. The sign test is needed because 0.0 == -0.0 is true, and the fuzzNegativeZero entry
// must keep its sign.
bool sameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const bool* x = std::get_if<bool>(&a)) return *x == std::get<bool>(b);
  const double x = std::get<double>(a), y = std::get<double>(b);
  return x == y && std::signbit(x) == std::signbit(y);
}

const char* const kBoxes[] = {"settings", "scores", "myRate"};

// Every way the game reads a box, on every key it knows and every key the file has.
void readAll(Box& box, const std::vector<std::string>& extraKeys) {
  std::vector<std::string> keys{"OnOff", "volume", "timer", "time", "addLevel1", "addition_Best", "", "missing"};
  // The box's own keys are joined by keys from every box in the snapshot, so a key found in one
  // box is also tried in the others, where it may be absent.
  for (const auto& [key, value] : box.values()) keys.push_back(key);
  keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
  for (const auto& key : keys) {
    (void)box.read(key);
    (void)box.readNumber(key);
    (void)box.readBool(key);
    (void)box.readNumberIn(key, 0, 1);
    (void)box.readNumberIn(key, 5000, 15000);
  }
  // As `state` prints it: key names from the file need not be UTF-8.
  (void)zorbel::engine::toJson(box.values()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Each input becomes the database file and goes through two lives: a first store reads it, seeds
// it and saves to it, then is destroyed; a second store opens the result and is compared with what
// the first reported as saved.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const WorkDir dir;
  dir.clear();
  const fs::path file = dir.path() / "zorbel.db";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  Log log;
  // A string_view need not end in a null byte, so the length is passed to the format.
  log.setSink(verbose() ? Log::Sink([](std::string_view l) { std::fprintf(stderr, "log: %.*s\n", int(l.size()), l.data()); })
                        : Log::Sink());
  // Outlives the first store and gets an entry only when save returns true, so a refused save is
  // not held against the reopen.
  std::map<std::string, Contents> written;
  {
    // The enclosing block destroys this store before the file is opened again. Boxes are declared
    // after it and so go first.
    auto store = Store::open(file, log);
    const auto snapshot = store->snapshot();
    std::vector<std::string> fileKeys;
    for (const auto& [name, values] : snapshot) {
      for (const auto& [key, value] : values) fileKeys.push_back(key);
    }
    for (const char* name : kBoxes) {
      Box box = store->openBox(name);
      readAll(box, fileKeys);
    }
    (void)store->topScores("addition", 10);

    // What the game does at start-up and after a game.
    zorbel::data::seedSettings(*store);
    zorbel::data::seedScores(*store, 3);
    {
      Box scores = store->openBox("scores");
      zorbel::data::updateBest(scores, "addLevel2", 1234.5);
      zorbel::data::updateBest(scores, "addition_Best", 987654321);
    }
    for (const char* name : kBoxes) {
      Box box = store->openBox(name);
      box.store("fuzzFlag", false);
      box.store("fuzzWhole", 42);
      box.store("fuzzFraction", -0.25);
      // Negative zero, -0.25 and 1e300 would each come back changed if a value passed through an
      // integer on its way to disk.
      box.store("fuzzNegativeZero", Value(-0.0));
      box.store("fuzzHuge", Value(1e300));
      if (std::string_view(name) == "myRate") box.store("time", 1700000000);
      // Copies the whole box, not just the fuzz keys, so any other entry it holds must survive the
      // reopen as well.
      if (box.save()) written[name] = box.values();
      if (verbose()) std::fprintf(stderr, "store_fuzz: box %s saved: %d\n", name, written.contains(name));
    }
    (void)store->appendScore("addition", 12.5, 1700000000);
    (void)store->topScores("addition", 10);
    (void)store->snapshot();
  }

  // A file this store wrote itself is never taken for a broken one.
  const std::size_t asideBefore = dir.countContaining(".corrupt-");
  auto again = Store::open(file, log);
  if (dir.countContaining(".corrupt-") != asideBefore) fail("a file the store saved was moved aside on reopen", log);
  const auto snapshot = again->snapshot();
  for (const auto& [name, values] : written) {
    const Box box = again->openBox(name);
    const auto inSnapshot = snapshot.find(name);
    for (const auto& [key, value] : values) {
      // Each saved entry is checked by two routes, the box and the snapshot. Entries that exist
      // only after the reopen are not compared.
      const auto got = box.read(key);
      if (!got || !sameValue(*got, value)) fail("box " + name + " key " + key + " did not read back as saved", log);
      // The order matters: the end test guards the dereference, and contains guards at, which
      // throws on a missing key.
      if (inSnapshot == snapshot.end() || !inSnapshot->second.contains(key) ||
          !sameValue(inSnapshot->second.at(key), value)) {
        fail("box " + name + " key " + key + " is missing from the snapshot after a save", log);
      }
    }
  }
  return 0;
}
