// The real program, in-process and headless, driven by automation lines.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "shell/app.hpp"
#include "shell/cli.hpp"
#include "temp_dir.hpp"

namespace zorbel::testing {


// The real program, in-process and headless, driven by automation lines.
class Harness {
 public:
  // args: extra command-line options; the data folder is `data` (a fresh one when empty).
  explicit Harness(std::vector<std::string> args = {}, std::filesystem::path data = {}) {
    if (data.empty()) {
      own_ = std::make_unique<TempDir>();
      data = own_->path();
    }
    data_ = data;
    std::vector<std::string> all{"--headless", "--epoch", "1700000000", "--data", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    auto parsed = shell::parseCli(all);
    if (auto* err = std::get_if<shell::CliError>(&parsed)) {
      ADD_FAILURE() << err->message;
      return;
    }
    app_ = std::make_unique<shell::App>(std::get<shell::CliOptions>(parsed));
    app_->engine().log.setSink({});
    status_ = app_->boot();
  }

  int bootStatus() const { return status_; }
  shell::App& app() { return *app_; }
  const std::filesystem::path& data() const { return data_; }

  // Runs one automation line and returns its answer.
  nlohmann::json run(const std::string& line) {
    auto answer = app_->automation().execute(line);
    return answer ? *answer : nlohmann::json();
  }
  nlohmann::json state() { return run("state"); }

 private:
  std::unique_ptr<TempDir> own_;
  std::filesystem::path data_;
  std::unique_ptr<shell::App> app_;
  int status_ = -1;
};

// Whether any log line of a state equals `line`.
inline bool logged(const nlohmann::json& state, const std::string& line) {
  for (const auto& l : state["log"])
    if (l == line) return true;
  return false;
}

}  // namespace zorbel::testing
