// The text home: {1} formats, a catalogue's lookups and plural rules, the guard on placeholders, bad catalogues.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/text/catalogue.hpp"
#include "engine/text/text.hpp"

namespace zorbel::engine {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kTestMo = std::string(ZORBEL_TEST_LOCALE_DIR) + "/xx/LC_MESSAGES/zorbel.mo";
const std::string kForeignMo = std::string(ZORBEL_TEST_LOCALE_DIR) + "/yy/LC_MESSAGES/zorbel.mo";

// The test catalogue in use for one test, English again after it.
class InTestLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    Catalogue c;
    ASSERT_EQ(c.parse(slurp(kTestMo), "zorbel"), "");
    Catalogue::use(std::move(c));
  }
  void TearDown() override { Catalogue::use(Catalogue{}); }
};

TEST(TextFormat, PlaceholdersTakeTheirValuesInAnyOrder) {
  struct Case {
    const char* pattern;
    std::string want;
  } cases[] = {
      {"Level {1}", "Level 7"},
      {"{2} then {1}", "b then a"},
      {"{1}{1}", "aa"},
      {"{{1} stays", "{1} stays"},
      {"{3} has no value", "{3} has no value"},
      {"{0} and {} and {x", "{0} and {} and {x"},
      {"ends in {", "ends in {"},
      {"{1", "{1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format(c.pattern, {c.pattern[0] == 'L' ? "7" : "a", "b"}), c.want) << c.pattern;
}

TEST(TextEnglish, WithoutACatalogueEveryCallGivesTheEnglish) {
  Catalogue::use(Catalogue{});
  EXPECT_EQ(tr("Play"), "Play");
  EXPECT_EQ(trc("window", "Settings"), "Settings");
  EXPECT_EQ(fmt("Level {1}", {"3"}), "Level 3");
  EXPECT_EQ(fmtn("{1} game", "{1} games", 1, {"1"}), "1 game");
  EXPECT_EQ(fmtn("{1} game", "{1} games", 0, {"0"}), "0 games");
  EXPECT_EQ(trn("{1} game", "{1} games", 2), "{1} games");
}

TEST_F(InTestLanguage, TextsContextsAndFormatsAreTranslated) {
  EXPECT_EQ(tr("Play"), "Zagraj");
  EXPECT_EQ(fmt("Level {1}", {"12"}), "Poziom 12");
  // One English word, two meanings, two translations; no context is a third text, untranslated here.
  EXPECT_EQ(trc("window", "Settings"), "Ustawienia okna");
  EXPECT_EQ(trc("button", "Settings"), "Ustawienia");
  EXPECT_EQ(tr("Settings"), "Settings");
  EXPECT_EQ(tr("Not in the catalogue"), "Not in the catalogue");
  EXPECT_EQ(tr("Game Menu"), "Меню игры");
}

TEST_F(InTestLanguage, APlaceholderMismatchShowsTheEnglish) {
  // {2} where the English has {1}: the English, never an empty or shifted value.
  EXPECT_EQ(fmt("Best IQ = {1}", {"40"}), "Best IQ = 40");
  // The same placeholder twice is still the same set: translated.
  EXPECT_EQ(fmt("Current IQ = {1}", {"5"}), "5 = IQ teraz, 5");
}

TEST_F(InTestLanguage, AFormMayPickAnyOfItsValuesButNoneBeyondThem) {
  const std::initializer_list<std::string_view> parts{"2024", "03", "07", "7", "3", "marca"};
  struct Case {
    const char* context;
    const char* want;
  } cases[] = {{"date, parts picked", "7. marca 2024"},
               {"date, a part past the values", "2024-03-07"},
               {"date, no part", "2024-03-07"},
               {"not in the catalogue", "2024-03-07"}};
  for (const auto& c : cases) EXPECT_EQ(fmtcAny(c.context, "{1}-{2}-{3}", parts), c.want) << c.context;
}

TEST_F(InTestLanguage, PluralFormsFollowTheCataloguesRule) {
  struct Case {
    unsigned long n;
    const char* want;
  } cases[] = {{1, "1 gra"},    {2, "2 gry"},    {4, "4 gry"},     {5, "5 gier"},     {12, "12 gier"},
               {22, "22 gry"},  {0, "0 gier"},   {112, "112 gier"}, {1000000, "1000000 gier"}};
  for (const auto& c : cases)
    EXPECT_EQ(fmtn("{1} game", "{1} games", c.n, {std::to_string(c.n)}), c.want) << c.n;
  // A form may leave the count out; one naming a value the English has not falls back.
  EXPECT_EQ(fmtn("{1} child", "{1} children", 1, {"1"}), "jedno dziecko");
  EXPECT_EQ(fmtn("{1} child", "{1} children", 3, {"3"}), "3 dzieci");
  EXPECT_EQ(fmtn("{1} child", "{1} children", 5, {"5"}), "5 children");
}

TEST(CatalogueFile, TruncatedAtAnyLengthIsRefusedWithoutACrash) {
  const std::string whole = slurp(kTestMo);
  ASSERT_GT(whole.size(), 100u);
  Catalogue full;
  ASSERT_EQ(full.parse(whole, "zorbel"), "");
  EXPECT_EQ(full.find({}, "Play"), "Zagraj");
  for (std::size_t n = 0; n < whole.size(); ++n) {
    Catalogue c;
    const std::string why = c.parse(std::string_view(whole).substr(0, n), "zorbel");
    // The last string's own NUL is all that a cut before the end can spare at most.
    if (n + 1 < whole.size()) {
      EXPECT_NE(why, "") << "cut at " << n;
    }
    if (!why.empty()) {
      EXPECT_EQ(c.find({}, "Play"), "Play") << "cut at " << n;
    }
  }
}

TEST(CatalogueFile, OtherFilesAndDomainsAreRefused) {
  Catalogue c;
  EXPECT_EQ(c.parse("", "zorbel"), "not a message catalogue");
  EXPECT_EQ(c.parse("<html>not a catalogue at all</html>", "zorbel"), "not a message catalogue");
  EXPECT_EQ(c.parse(slurp(kForeignMo), "zorbel"), "a catalogue of coreutils");
  EXPECT_EQ(c.find({}, "Play"), "Play");
  EXPECT_EQ(c.parse(slurp(kTestMo), "other"), "a catalogue of zorbel");
  EXPECT_TRUE(c.empty());
}

TEST(CatalogueFile, OffsetsPointingOutsideTheFileAreRefused) {
  std::string bytes = slurp(kTestMo);
  ASSERT_GT(bytes.size(), 28u);
  // The first original string's offset, at the table the header points to, set far past the end.
  const auto table = static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8;
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(table + 4 + i)] = '\xff';
  Catalogue c;
  EXPECT_EQ(c.parse(bytes, "zorbel"), "truncated");
}

}  // namespace
}  // namespace zorbel::engine
