#include "shell/recorder.hpp"

#include <fstream>

#include "engine/automation.hpp"

namespace zorbel::shell {

bool Recorder::open(const std::filesystem::path& file, const std::vector<std::string>& options, std::string& error) {
  file_.reset(std::fopen(file.c_str(), "w"));
  if (!file_) {
    error = "cannot write the recording " + file.string();
    return false;
  }
  std::string header = kHeader;
  for (const auto& o : options) {
    // One word per option: a blank inside a value ("iPhone OS") travels as %20.
    std::string word;
    for (char ch : o) word += ch == ' ' ? std::string("%20") : ch == '%' ? std::string("%25") : std::string(1, ch);
    header += " " + word;
  }
  std::fprintf(file_.get(), "%s\n", header.c_str());
  std::fflush(file_.get());
  return true;
}

void Recorder::waitUntil(engine::TimeUs now) {
  if (now > last_) {
    // Whole microseconds, so playback lands on the same instants.
    std::fprintf(file_.get(), "wait %.3f\n", engine::usToMs(now - last_));
    last_ = now;
  }
}

void Recorder::touch(const engine::InputEvent& ev, engine::TimeUs now) {
  if (!file_) return;
  waitUntil(now);
  std::fprintf(file_.get(), "touch %s %.6f %.6f\n", engine::phaseName(ev.phase), ev.x, ev.y);
  std::fflush(file_.get());
}

void Recorder::finish(engine::TimeUs now) {
  if (!file_) return;
  waitUntil(now);
  std::fprintf(file_.get(), "state\n");
  file_.reset();
}

std::vector<std::string> scriptHeaderOptions(const std::filesystem::path& script) {
  std::ifstream in(script);
  std::string first;
  if (!in || !std::getline(in, first)) return {};
  const std::string header = Recorder::kHeader;
  if (first.rfind(header + " ", 0) != 0) return {};
  std::vector<std::string> words = engine::Automation::split(first.substr(header.size()));
  for (auto& w : words) {
    std::string decoded;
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

}  // namespace zorbel::shell
