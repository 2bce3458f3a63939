// The headless command interface: one command a line, one JSON answer a command.
#pragma once
#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/affine.hpp"

namespace zorbel::engine {

class Engine;

// Reads a script one line at a time with a cap on the line's length, applied while reading:
// a longer line is reported once, as soon as it passes the cap, and its rest is skipped unkept.
class LineReader {
 public:
  // NotText: a NUL byte, which no script of commands holds; reading stops there.
  enum class Result { Line, TooLong, NotText, End };
  LineReader(std::istream& in, std::size_t maxBytes) : in_(in), maxBytes_(maxBytes) {}
  // The next line, without its newline, into `line`.
  Result next(std::string& line);
  // Whether reading stopped on an error of the stream rather than at its end.
  bool failed() const { return in_.bad(); }
  // The number of the line the last result was about, from 1.
  long lineNumber() const { return number_; }

 private:
  std::istream& in_;
  std::size_t maxBytes_;
  bool skipping_ = false;
  long number_ = 0;
};

// The headless command interface: one command a line, one JSON answer a command.
// The engine knows the generic commands; the game adds its own and its parts of `state`.
class Automation {
 public:
  using Args = std::vector<std::string>;
  using Command = std::function<nlohmann::json(const Args& args)>;
  using StatePart = std::function<nlohmann::json()>;
  // Finds a widget's centre by name, for `tap` and `drag`.
  using Locator = std::function<std::optional<Point>(const std::string& name)>;

  explicit Automation(Engine& engine);

  // Adds or replaces a command; a handler answers with ok/error JSON.
  void addCommand(const std::string& name, Command cmd);
  // Adds a key of `state`, computed when `state` is asked for.
  void addState(const std::string& key, StatePart part);
  void setLocator(Locator l) { locator_ = std::move(l); }

  // Runs one line; nothing for blank lines and comments.
  std::optional<nlohmann::json> execute(const std::string& line);
  // Runs every line of `in`, writing one JSON line each to `out`, until `quit` or the end: 0.
  // Input that is not text (a line holding a NUL byte) ends the run there: 2, and why.
  int run(std::istream& in, std::ostream& out, std::string* why = nullptr);

  nlohmann::json state();
  // A touch that begins and ends at a content point; answers with what was hit.
  nlohmann::json tapAt(double x, double y);

  static nlohmann::json ok(nlohmann::json extra = nlohmann::json::object());
  static nlohmann::json error(const std::string& message);

  // Longest script line run; a longer one answers an error and is skipped.
  static constexpr std::size_t kMaxLineBytes = 65536;

  // Splits a command line on blanks.
  static Args split(const std::string& line);
  // A number argument; nothing when it is not a finite number.
  static std::optional<double> number(const std::string& s);
  // A whole-number argument from min to max; nothing otherwise. The range is checked on the
  // double, since converting one beyond an int's range is undefined.
  static std::optional<int> wholeNumber(const std::string& s, int min, int max);

 private:
  Engine& engine_;
  std::map<std::string, Command> commands_;
  std::vector<std::pair<std::string, StatePart>> parts_;
  Locator locator_;
};

}  // namespace zorbel::engine
