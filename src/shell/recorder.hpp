// The --record writer: a run's touches with exact times as an automation script.
#pragma once
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/clock.hpp"

namespace zorbel::shell {

// Writes a run's touches, with their exact times, as an automation script. Its first
// line carries the options that fix the run (epoch, device) as a JSON object, so `--script FILE` plays
// it back to the same state from the same saved data.
class Recorder {
 public:
  static constexpr const char* kHeader = "#!zorbel";

  // Opens the file; false with a reason when it cannot be written.
  bool open(const std::filesystem::path& file, const std::vector<std::string>& options, std::string& error);
  // One touch at virtual time `now`.
  void touch(const engine::InputEvent& ev, engine::TimeUs now);
  // Ends the script at `now` with a state snapshot.
  void finish(engine::TimeUs now);
  bool isOpen() const { return static_cast<bool>(file_); }
  // The first write error, as one line; empty while every write succeeded.
  const std::string& error() const { return error_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string name_;
  std::string error_;
  engine::TimeUs last_ = 0;
  void waitUntil(engine::TimeUs now);
  void write(const std::string& text);
  void flush();
  void noteError();
};

// The options in a script's first line when it starts with the recorder's header (a JSON object,
// or the older words); a header that cannot be read gives nothing and, when asked, the reason.
std::vector<std::string> scriptHeaderOptions(const std::filesystem::path& script, std::string* error = nullptr);

}  // namespace zorbel::shell
