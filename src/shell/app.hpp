// The program: the engine, the game's start-up and the chosen way of running.
#pragma once
#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include "engine/automation.hpp"
#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "shell/cli.hpp"
#include "shell/recorder.hpp"
#include "shell/startup.hpp"

namespace zorbel::shell {

// The program: the engine, the game's start-up and the chosen way of running.
class App {
 public:
  static constexpr const char* kVersion = "1.9.1";

  explicit App(const CliOptions& options);
  ~App();
  // Starts the game and runs until the platform (or the script) ends it.
  int run();
  // Opens the drawing backend and runs start-up; a non-zero exit status when it cannot.
  int boot();
  // A window run's sound device, opened once the first frame is shown, so that the mixer
  // and its decoders are not loaded before it; does nothing headless or a second time.
  void startSound();

  engine::Engine& engine() { return *engine_; }
  engine::Automation& automation() { return *automation_; }
  Main& startup() { return *main_; }

 private:
  CliOptions options_;
  engine::Device device_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::Automation> automation_;
  std::unique_ptr<Main> main_;
  std::shared_ptr<int> keysLife_ = std::make_shared<int>(0);  // the keys reach main_ while it lives
  Recorder recorder_;
  bool soundStarted_ = false;
  std::string language_ = "en";  // the catalogue in use
  std::ifstream script_;

  void addStateParts();
  // Opens the script file of a headless run; false, with one line, when it cannot be read.
  bool openScript();
  // Runs the window loop or the script after boot.
  int play();
  // Runs the script's commands; 2 when the script could not be read to its end.
  int runScript(std::istream& in, const std::string& name);
  // The options that fix a run, as a recording's header gives them.
  std::vector<std::string> recordedOptions() const;
};

}  // namespace zorbel::shell
