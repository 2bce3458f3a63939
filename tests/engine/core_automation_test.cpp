// Tests of the automation interface: commands, answers and bad lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/automation.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"

namespace zorbel::engine {
namespace {

using nlohmann::json;

// ---- commands ----

class AutomationTest : public ::testing::Test {
 protected:
  // An empty sink keeps the run quiet; logged lines still reach the state command.
  AutomationTest() { engine.log.setSink({}); }

  // A named square centred at (x, y) whose handler notes phase and place.
  Rect& square(const std::string& name, double x, double y, double size) {
    // The layer owns the square, so the reference holds for as long as the square stays in the
    // scene.
    Rect& r = engine.stage.sceneLayer().insert(std::make_unique<Rect>(size, size));
    r.setName(name);
    r.setPosition(x, y);
    // Captures the fixture, whose two vectors grow side by side: places[i] is where touches[i]
    // happened.
    r.setTouchHandler([this](DisplayObject& self, const TouchEvent& ev) {
      touches.push_back(self.name() + ":" + phaseName(ev.phase));
      places.push_back(Point{ev.x, ev.y});
      return true;
    });
    return r;
  }
  // Tap and drag find their target through this lookup. A name without a square gives no place,
  // which the command answers as an error.
  void locateSquares() {
    automation.setLocator([this](const std::string& name) -> std::optional<Point> {
      for (const auto& c : engine.stage.sceneLayer().children())
        if (c->name() == name) return c->contentCentre();
      return std::nullopt;
    });
  }
  json run(const std::string& line) {
    // Blank and comment lines have no answer. That is noted as a failure and a null json returned,
    // so a caller's a["ok"] merely compares unequal instead of reading an empty optional.
    auto answer = automation.execute(line);
    EXPECT_TRUE(answer.has_value()) << line;
    return answer ? *answer : json();
  }
  // Runs a whole script; returns every answer line parsed.
  std::vector<json> script(const std::string& text, int* status = nullptr) {
    std::istringstream in(text);
    std::ostringstream out;
    const int rc = automation.run(in, out);
    if (status) *status = rc;
    // json::parse throws on text that is not JSON, so each script run also checks that every
    // answer is one complete document on a line of its own.
    std::vector<json> answers;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) answers.push_back(json::parse(line));
    return answers;
  }

  // The automation is built on the engine, so the engine has to be declared first and outlives it.
  Engine engine{EngineOptions{}};
  Automation automation{engine};
  std::vector<std::string> touches;
  std::vector<Point> places;
};

// The clock counts whole microseconds. The second timer is due one microsecond after the first, so
// wait 250 must leave it pending and wait 0.001 must fire it.
TEST_F(AutomationTest, WaitAdvancesTheClockExactlyAndAnswersTheTime) {
  std::vector<double> fired;
  engine.timers.after(250, [&] { fired.push_back(engine.clock.nowMs()); });
  engine.timers.after(250.001, [&] { fired.push_back(engine.clock.nowMs()); });
  json a = run("wait 250");
  EXPECT_EQ(a["ok"], true);
  EXPECT_DOUBLE_EQ(a["t"].get<double>(), 250.0);
  EXPECT_EQ(engine.clock.now(), 250'000);
  EXPECT_EQ(fired, (std::vector<double>{250.0}));
  run("wait 0.001");
  EXPECT_EQ(engine.clock.now(), 250'001);
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_EQ(run("wait 0")["t"], 250.001);
}

TEST_F(AutomationTest, WaitRunsSixtyFramesASecondWithEventsAtTheirExactTimesBetween) {
  int frameCount = 0;
  double step = 0;
  engine.frames.add([&](double dt) {
    ++frameCount;
    step = dt;
  });
  // A time of 10 ms lies before the first frame at 16.67 ms, so a timer held back until a frame
  // would note the later time.
  double firedAt = -1;
  engine.timers.after(10, [&] { firedAt = engine.clock.nowMs(); });
  run("wait 1000");
  EXPECT_EQ(frameCount, 60);
  EXPECT_DOUBLE_EQ(step, 1000.0 / 60.0);
  EXPECT_DOUBLE_EQ(firedAt, 10.0);
  // Waits add up instead of each starting a frame: 1000 + 8 + 8 = 1016 ms is still too early, and
  // one more millisecond passes the due time.
  run("wait 8");
  run("wait 8");
  EXPECT_EQ(frameCount, 60);  // frame 61 is due at 1016.67 ms
  run("wait 1");
  EXPECT_EQ(frameCount, 61);
}

TEST_F(AutomationTest, WaitSamplesRunningTransitionsEveryFrame) {
  Rect& r = square("box", 0, 0, 10);
  // x runs evenly from 0 to 100 in 1000 ms, so half the time gives 50.
  engine.transitions.to(r, Tween{.x = 100.0}, 1000);
  run("wait 500");
  EXPECT_NEAR(r.x(), 50.0, 1e-9);  // 500 ms is a frame boundary (frame 30)
  run("wait 500");
  EXPECT_DOUBLE_EQ(r.x(), 100.0);
}

TEST_F(AutomationTest, TouchDeliversOneRawEventAndAnswersWhatWasHit) {
  // Centred at (100, 100) with side 40, the square covers 80 to 120 on both axes: (100, 110) hits
  // it and (300, 300) misses.
  square("box", 100, 100, 40);
  json a = run("touch began 100 110");
  EXPECT_EQ(a, json::parse(R"({"ok":true,"hit":"box"})"));
  // The square took the press, so it also gets the move and the release, though both lie outside
  // it. The later press on empty ground reaches no handler, which leaves three notes.
  EXPECT_EQ(run("touch moved 300 300")["ok"], true);
  EXPECT_EQ(run("touch ended 300 300")["ok"], true);
  EXPECT_EQ(run("touch began 300 300"), json::parse(R"({"ok":true,"hit":null})"));
  run("touch cancelled 300 300");
  EXPECT_EQ(touches, (std::vector<std::string>{"box:began", "box:moved", "box:ended"}));
  EXPECT_DOUBLE_EQ(places[0].y, 110);
}

TEST_F(AutomationTest, TapPressesAndReleasesAtTheWidgetCentre) {
  square("box", 100, 100, 40);
  Rect& plain = engine.stage.sceneLayer().insert(std::make_unique<Rect>(10, 10));
  plain.setPosition(200, 200);
  plain.setTouchHandler([](DisplayObject&, const TouchEvent&) { return true; });
  EXPECT_EQ(run("tap box")["ok"], false);  // no locator yet
  // Written out by hand so that "void" has a place with nothing under it. A found place that hits
  // nothing answers a null hit, while an unknown name is an error.
  automation.setLocator([&](const std::string& name) -> std::optional<Point> {
    if (name == "box") return Point{100, 100};
    if (name == "plain") return Point{200, 200};
    if (name == "void") return Point{5, 5};
    return std::nullopt;
  });
  json a = run("tap box");
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["hit"], "box");
  EXPECT_DOUBLE_EQ(a["x"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(a["y"].get<double>(), 100);
  EXPECT_EQ(touches, (std::vector<std::string>{"box:began", "box:ended"}));
  // An object without a name must still be told apart from no hit at all.
  EXPECT_EQ(run("tap plain")["hit"], "(unnamed)");
  EXPECT_TRUE(run("tap void")["hit"].is_null());
  json missing = run("tap nope");
  EXPECT_EQ(missing["ok"], false);
  EXPECT_NE(missing["error"].get<std::string>().find("nope"), std::string::npos);
}

TEST_F(AutomationTest, DragPressesMovesInFrameStepsAndReleases) {
  square("box", 100, 100, 40);
  locateSquares();
  json a = run("drag box 50 -20");
  EXPECT_EQ(a, json::parse(R"({"ok":true,"hit":"box"})"));
  // One press, ten moves and one release. Each move adds a tenth of (50, -20), that is (5, -2), so
  // the first lands on (105, 98) and the tenth on (150, 80), where the release follows.
  ASSERT_EQ(touches.size(), 12u);
  EXPECT_EQ(touches.front(), "box:began");
  EXPECT_EQ(touches[1], "box:moved");
  EXPECT_EQ(touches.back(), "box:ended");
  EXPECT_DOUBLE_EQ(places[0].x, 100);
  EXPECT_DOUBLE_EQ(places[1].x, 105);
  EXPECT_DOUBLE_EQ(places[1].y, 98);
  EXPECT_DOUBLE_EQ(places[10].x, 150);
  EXPECT_DOUBLE_EQ(places[10].y, 80);
  EXPECT_DOUBLE_EQ(places[11].x, 150);
  // Each move takes a frame of clock time. The frame length is converted to microseconds before
  // multiplying, so any rounding is counted ten times here too.
  EXPECT_EQ(engine.clock.now(), 10 * msToUs(Engine::kFrameMs));
}

TEST_F(AutomationTest, StateCarriesTheEngineKeysAndTheLogSinceTheLastState) {
  // A null value must still appear as a key in the answer.
  automation.addState("game", [] { return json(nullptr); });
  automation.addState("answer", [] { return json(41); });
  // A second function under the same name takes the place of the first, hence 42 below.
  automation.addState("answer", [] { return json(42); });
  run("wait 1500");
  engine.log.line("first line");
  engine.log.line("second line");
  json s = run("state");
  for (const char* key : {"t", "scene", "volume", "log", "sounds", "urls", "game", "answer"})
    EXPECT_TRUE(s.contains(key)) << key;
  EXPECT_DOUBLE_EQ(s["t"].get<double>(), 1500.0);
  EXPECT_EQ(s["scene"], "");
  EXPECT_EQ(s["answer"], 42);
  EXPECT_EQ(s["log"], json::parse(R"(["first line","second line"])"));
  // Reading the state uses up the log lines: a second state with nothing logged between has an
  // empty list.
  EXPECT_TRUE(run("state")["log"].empty());
}

TEST_F(AutomationTest, ScreenshotWithoutADrawingBackendIsAnError) {
  json a = run("screenshot /tmp/never-written.png");
  EXPECT_EQ(a["ok"], false);
  EXPECT_FALSE(a["error"].get<std::string>().empty());
}

TEST_F(AutomationTest, AddedCommandsAnswerAndReplaceEarlierOnes) {
  automation.addCommand("alert", [](const Automation::Args&) { return Automation::error("none open"); });
  automation.addCommand("alert", [](const Automation::Args& a) {
    // The handler gets the words after the command as text, so 2 comes back as the string "2".
    return Automation::ok({{"pressed", a.at(0)}});
  });
  EXPECT_EQ(run("alert 2"), json::parse(R"({"ok":true,"pressed":"2"})"));
}

TEST_F(AutomationTest, BlankAndCommentLinesAreSkipped) {
  // No answer at all differs from an answer with ok false. A lone carriage return counts as blank,
  // and dump() makes such characters visible in a failure message.
  for (const char* line : {"", "   ", "\t", "\r", " \r ", "\t\r", "# note", "   # indented note", "#"})
    EXPECT_FALSE(automation.execute(line).has_value()) << json(line).dump();
}

TEST_F(AutomationTest, ExtraBlanksAndCarriageReturnsAroundWordsAreIgnored) {
  EXPECT_EQ(run("  wait\t 20 \r")["ok"], true);
  EXPECT_EQ(engine.clock.now(), 20'000);
}

// ---- bad lines and whole scripts ----

class BadLine : public AutomationTest, public ::testing::WithParamInterface<const char*> {};

// Each parameter gets a fresh fixture, so the clock stands at 0 and must stay there: a command has
// to check its words before it acts. The square is there to note any touch let through, and two
// members mean ok and error alone.
TEST_P(BadLine, AnswersAnErrorAndChangesNothing) {
  square("box", 100, 100, 40);
  json a = run(GetParam());
  EXPECT_EQ(a["ok"], false);
  ASSERT_TRUE(a["error"].is_string());
  EXPECT_FALSE(a["error"].get<std::string>().empty());
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(engine.clock.now(), 0);
  EXPECT_TRUE(touches.empty());
  EXPECT_FALSE(engine.quitRequested());
}

// Several of these begin like good commands. "nan" and "inf" are words that number parsers
// commonly accept, "10ms" starts with a number, and "1e12" is a number but too long a wait. "tap
// box" fails here because no locator is set.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLine,
    ::testing::Values("bogus", "WAIT 10", "quit-now", "wait", "wait ten", "wait -1", "wait 1 2", "wait nan",
                      "wait inf", "wait 1e12", "wait 10ms", "touch", "touch press 100 100", "touch began 100",
                      "touch began x 100", "touch began 100 y", "touch began 100 100 1", "tap", "tap box extra",
                      "tap box", "drag", "drag box 1", "drag box x 1", "drag box 1 y", "drag box 1 2 3",
                      "screenshot", "screenshot a.png b.png"));

TEST_F(AutomationTest, RunAnswersOneJsonLinePerCommandAndGoesOnAfterErrors) {
  int status = -1;
  auto answers = script(
      "# a script\n"
      "\n"
      "wait 100\n"
      "frobnicate 1 2\n"
      "   \n"
      "wait abc\n"
      "wait 50\r\n"
      "state\n",
      &status);
  // A refused line does not change the status; 0 says that the script was read to its end.
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_NE(answers[1]["error"].get<std::string>().find("frobnicate"), std::string::npos);
  EXPECT_EQ(answers[2]["ok"], false);
  // 100 + 50 ms: the two refused lines between added no time, and the carriage return after 50 did
  // no harm.
  EXPECT_DOUBLE_EQ(answers[3]["t"].get<double>(), 150.0);
  EXPECT_DOUBLE_EQ(answers[4]["t"].get<double>(), 150.0);
}

TEST_F(AutomationTest, QuitEndsTheRunBeforeTheNextLine) {
  int status = -1;
  auto answers = script("wait 10\nquit\nwait 10\nstate\n", &status);
  EXPECT_EQ(status, 0);
  // Quit is itself answered, and the two lines after it are neither run nor answered, so the clock
  // stays at 10 ms.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], json::parse(R"({"ok":true})"));
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.clock.now(), 10'000);
}

TEST_F(AutomationTest, TheEndOfTheScriptEndsTheRunWithoutANewline) {
  int status = -1;
  auto answers = script("wait 5", &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(engine.clock.now(), 5'000);
}

TEST_F(AutomationTest, AnOverlongLineIsRefusedAndTheRunGoesOn) {
  // The first line is 5 + 70,000 bytes, past the cap of 65,536.
  auto answers = script("wait " + std::string(70'000, '1') + "\nwait 1\n");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["ok"], false);
  EXPECT_EQ(answers[1]["ok"], true);
}

// The longest line in bytes that still runs, its newline not counted. It has to match the
// automation's own limit, which the cap test below checks from both sides.
constexpr std::size_t kLineCap = 65536;

// ---- overlong lines ----

// A script made on demand: `lineBytes` of one byte and no newline, then the rest; counts what was read.
class EndlessLine : public std::streambuf {
 public:
  EndlessLine(std::size_t lineBytes, char fill, std::string rest) : left_(lineBytes), fill_(fill), rest_(std::move(rest)) {}
  // Bytes are counted when a chunk is handed out, so those still unread in the buffer are taken
  // off: one byte read from the first chunk gives 4096 - 4095 = 1.
  std::size_t consumed() const { return consumed_ - static_cast<std::size_t>(egptr() - gptr()); }

 protected:
  // Called when the buffer is used up. It hands out the long line in chunks of up to 4096 bytes,
  // so 64 MiB never sits in memory, then the rest in one piece, then the end.
  int_type underflow() override {
    if (left_ > 0) {
      const std::size_t n = std::min(left_, chunk_.size());
      std::fill_n(chunk_.begin(), n, fill_);
      left_ -= n;
      consumed_ += n;
      setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
    } else if (!rest_.empty()) {
      consumed_ += rest_.size();
      // The stream reads straight from this string, so it is kept in a member. Clearing rest_
      // makes the next call report the end.
      rest_done_ = std::move(rest_);
      rest_.clear();
      setg(rest_done_.data(), rest_done_.data(), rest_done_.data() + rest_done_.size());
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::size_t left_;
  char fill_;
  std::string rest_, rest_done_;
  std::array<char, 4096> chunk_{};
  std::size_t consumed_ = 0;
};

// Notes how much of the script had been read when the first answer came out.
class FirstAnswerWatch : public std::streambuf {
 public:
  explicit FirstAnswerWatch(const EndlessLine& in) : in_(in) {}
  std::optional<std::size_t> readAtFirstAnswer;
  std::string text;

 protected:
  // No output buffer is ever set, so each character comes through here and the first one marks the
  // moment of the first answer.
  int_type overflow(int_type c) override {
    if (!readAtFirstAnswer) readAtFirstAnswer = in_.consumed();
    text.push_back(traits_type::to_char_type(c));
    return c;
  }

 private:
  const EndlessLine& in_;
};

TEST_F(AutomationTest, AnOverlongLineIsAnsweredWhileReadingAndSkippedToItsEnd) {
  // 64 MiB in one line, as from a device or a runaway generator: refused long before its end.
  {
    EndlessLine source(std::size_t{64} << 20, '1', "\nwait 1\n");
    std::istream in(&source);
    FirstAnswerWatch watch(source);
    std::ostream out(&watch);
    automation.run(in, out);
    ASSERT_TRUE(watch.readAtFirstAnswer);
    // The refusal must come within 131,072 bytes, which leaves room for reading ahead in blocks.
    EXPECT_LT(*watch.readAtFirstAnswer, std::size_t{2} * kLineCap);
    std::istringstream lines(watch.text);
    std::vector<json> answers;
    for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 2u) << watch.text;
    EXPECT_EQ(answers[0]["ok"], false);
    EXPECT_NE(answers[0]["error"].get<std::string>().find("line too long"), std::string::npos);
    EXPECT_EQ(answers[1]["ok"], true) << "the next line runs";
    // The 8 bytes are the newline that ends the long line plus "wait 1" and its own newline.
    EXPECT_EQ(source.consumed(), (std::size_t{64} << 20) + 8) << "the whole script was read";
  }
}

// A NUL byte is not text, even in a line too long to keep: the run ends there, without reading
// on through a device that never ends, and says which line.
TEST_F(AutomationTest, ANulByteEndsTheRunWithStatusTwoWithoutReadingOn) {
  // With NUL as the fill the very first byte ends the run. With digits the line is already over
  // the cap when its NUL comes, and that byte must still be noticed.
  for (const char fill : {'\0', '1'}) {
    SCOPED_TRACE(int(fill));
    // After the cap a NUL still counts: a line of digits, then NULs, as from a runaway writer.
    EndlessLine source(std::size_t{64} << 20, fill, std::string("\0\nwait 1\n", 9));
    std::istream in(&source);
    std::ostringstream out;
    std::string why;
    EXPECT_EQ(automation.run(in, out, &why), 2);
    EXPECT_EQ(why, "line 1 holds a NUL byte");
    EXPECT_LT(source.consumed(), fill == '\0' ? std::size_t{2} : (std::size_t{64} << 20) + 2) << "read on";
    // An overlong line may have been answered with an error before its NUL came, so only a
    // successful answer is ruled out.
    EXPECT_EQ(out.str().find("\"ok\":true"), std::string::npos) << "the line after it ran";
  }
  std::istringstream in(std::string("wait 1\n\nwait 2\x00\nwait 3\n", 23));
  std::ostringstream out;
  std::string why;
  EXPECT_EQ(automation.run(in, out, &why), 2);
  EXPECT_EQ(why, "line 3 holds a NUL byte");
  const std::string answers = out.str();
  EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 1) << answers;
}

TEST_F(AutomationTest, LinesUpToTheCapRunAndTheCapIsTheLineWithoutItsNewline) {
  // "wait 1" is 6 bytes, so the blanks fill it up to exactly 65,536. One more blank gives 65,537
  // and a refusal, and the clock ends at 1 + 2 = 3 ms.
  const std::string atCap = "wait 1" + std::string(kLineCap - 6, ' ');
  auto answers = script(atCap + "\n" + atCap + " \nwait 2");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_EQ(answers[2]["t"], 3.0);
}

// ---- odd names and scenes ----

TEST_F(AutomationTest, AnswersStayValidJsonForNamesThatAreNotUtf8) {
  Rect& r = square("box", 100, 100, 40);
  r.setName(std::string("bad\xff\xfe") + "name");
  // Goes through script() so that the answer is really written out: by default dump() throws on
  // bytes that are not UTF-8, so the name has to be made printable first.
  auto answers = script("touch began 100 100\n");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_TRUE(answers[0]["hit"].is_string());
}

TEST_F(AutomationTest, ASceneRequestedFromATimerIsBuiltAtThatInstant) {
  struct Blank : SceneModule {
    std::unique_ptr<Group> newScene(Scope&) override { return std::make_unique<Group>(); }
  };
  engine.scenes.registerScene("menu", [] { return std::make_unique<Blank>(); });
  std::string seenAfter;
  engine.timers.after(40, [&] { engine.scenes.gotoScene("menu"); });
  // Due at the same instant but started second, so it runs right after the request and sees
  // whether the scene was already built between the two firings.
  engine.timers.after(40, [&] { seenAfter = engine.scenes.current(); });
  run("wait 40");
  EXPECT_EQ(seenAfter, "menu");
  EXPECT_EQ(run("state")["scene"], "menu");
}

}  // namespace
}  // namespace zorbel::engine
