// Writing a run's touches as a replayable automation script.
#include "shell/recorder.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/automation.hpp"

namespace zorbel::shell {

// Writes a run as a header line followed by wait, touch and state lines, and reads the options
// back out of such a header. Each touch first writes the time passed since the previous one, and
// finish adds the closing state and closes the file. The first failure is kept in error_ and
// silences later writes, so callers learn of it by asking error().
bool Recorder::open(const std::filesystem::path& file, const std::vector<std::string>& options, std::string& error) {
  file_.reset(std::fopen(file.c_str(), "w"));
  if (!file_) {
    error = "cannot write the recording " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  name_ = file.string();
  // A JSON object escapes every control character, so no value can end the line early.
  const nlohmann::json header{{"options", options}};
  // By default dump throws on invalid UTF-8; the replace handler writes a substitute character
  // instead.
  const std::string line = std::string(kHeader) + " " +
                           header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  write(line);
  flush();
  return true;
}

void Recorder::write(const std::string& text) {
  if (!file_ || !error_.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size()) noteError();
}

void Recorder::flush() {
  if (file_ && error_.empty() && std::fflush(file_.get()) != 0) noteError();
}

// Reads errno, so it must be called straight after the failing call.
void Recorder::noteError() {
  if (error_.empty()) error_ = "cannot write the recording " + name_ + ": " + std::strerror(errno);
}

// Waits are relative: a gap of 1500 microseconds becomes "wait 1.500". Events at the same instant
// get no wait line between them.
void Recorder::waitUntil(engine::TimeUs now) {
  if (now > last_) {
    // Whole microseconds, so playback lands on the same instants.
    char text[64];
    std::snprintf(text, sizeof text, "wait %.3f\n", engine::usToMs(now - last_));
    write(text);
    last_ = now;
  }
}

void Recorder::touch(const engine::InputEvent& ev, engine::TimeUs now) {
  if (!file_) return;
  waitUntil(now);
  // The largest double takes 309 digits, and 317 characters with sign, point and six decimals, so
  // two need 634.
  char text[800];  // room for two doubles written in full
  std::snprintf(text, sizeof text, "touch %s %.6f %.6f\n", engine::phaseName(ev.phase), ev.x, ev.y);
  write(text);
  // Flushing per touch keeps the recording usable up to the last touch if the run crashes.
  flush();
}

void Recorder::finish(engine::TimeUs now) {
  if (!file_) return;
  waitUntil(now);
  write("state\n");
  flush();
  // Released first so that the deleter cannot close the file again; the result matters because
  // closing can still fail to write.
  const int closed = std::fclose(file_.release());
  if (closed != 0) noteError();
}

namespace {

// The header of older recordings: words after the marker, a blank inside a value written %20 and a % as %25.
std::vector<std::string> wordHeader(const std::string& rest) {
  std::vector<std::string> words = engine::Automation::split(rest);
  for (auto& w : words) {
    std::string decoded;
    // One pass from left to right, so a decoded % is not read again: "a%2520b" becomes "a%20b".
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (w.compare(i, 3, "%20") == 0) {
        decoded += ' ';
        i += 2;
      } else if (w.compare(i, 3, "%25") == 0) {
        decoded += '%';
        i += 2;
      } else {
        decoded += w[i];
      }
    }
    w = decoded;
  }
  return words;
}

}  // namespace

// A script that cannot be opened, or has no marker, gives an empty list and no error; only a bad
// JSON header sets the reason.
std::vector<std::string> scriptHeaderOptions(const std::filesystem::path& script, std::string* error) {
  std::ifstream in(script, std::ios::binary);
  if (!in) return {};
  engine::LineReader reader(in, engine::Automation::kMaxLineBytes);
  std::string first;
  if (reader.next(first) != engine::LineReader::Result::Line) return {};
  const std::string marker = std::string(Recorder::kHeader) + " ";
  if (first.rfind(marker, 0) != 0) return {};
  const std::string rest = first.substr(marker.size());
  if (rest.empty() || rest[0] != '{') return wordHeader(rest);
  std::vector<std::string> options;
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so ends up
  // unreadable below.
  const auto header = nlohmann::json::parse(rest, nullptr, false);
  const auto list = header.is_object() ? header.find("options") : header.end();
  bool readable = list != header.end() && list->is_array();
  if (readable) {
    for (const auto& o : *list) {
      if (!o.is_string()) {
        readable = false;
        break;
      }
      options.push_back(o.get<std::string>());
    }
  }
  if (!readable) {
    if (error != nullptr) *error = "it is not a header this version can read";
    return {};
  }
  return options;
}

}  // namespace zorbel::shell
