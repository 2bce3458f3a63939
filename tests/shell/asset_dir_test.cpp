// Tests of the order in which the asset folder is looked for.
#include "shell/asset_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "temp_dir.hpp"

namespace zorbel::shell {
namespace {

namespace fs = std::filesystem;

// A prefix with bin/zorbel and, when asked, an installed share/zorbel; and a build's asset folder.
struct Layout {
  // Declared first because the three paths below are built from it in declaration order.
  testing::TempDir root{"assets"};
  fs::path program = root.path() / "prefix" / "bin" / "zorbel";
  fs::path installed = root.path() / "prefix" / "share" / "zorbel";
  fs::path built = root.path() / "build" / "assets";
  Layout(bool withInstalled, bool withBuilt) {
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "";
    if (withInstalled) addFont(installed);
    if (withBuilt) addFont(built);
  }
  // One font file is enough for holdsAssets to accept a folder; an empty folder is not.
  static void addFont(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "Harrowprint.ttf") << "font";
  }
};

struct Case {
  const char* name;
  // env says whether the variable is set, not whether its folder exists.
  bool env, installed, built;
  const char* expect;  // "env", "installed" or "built"
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AssetDirOrder : public ::testing::TestWithParam<Case> {};

TEST_P(AssetDirOrder, TheVariableThenBesideTheProgramThenTheBuild) {
  const Case& c = GetParam();
  Layout l(c.installed, c.built);
  // This folder is not created in any row, so a row expecting "env" shows that the variable is
  // taken without looking for assets there.
  const std::string env = (l.root.path() / "mine").string();
  const fs::path found = findAssetDir(c.env ? env.c_str() : nullptr, l.program, l.built);
  const std::string expect = c.expect;
  EXPECT_EQ(found, expect == "env" ? fs::path(env) : expect == "installed" ? l.installed : l.built);
}

// The rows step down the order of lookup; the last one shows that the build folder is returned
// even when it does not exist.
INSTANTIATE_TEST_SUITE_P(
    Lookup, AssetDirOrder,
    ::testing::Values(Case{"VariableWinsOverEverything", true, true, true, "env"},
                      Case{"VariableWinsEvenWhereItHasNoAssets", true, false, false, "env"},
                      Case{"InstalledCopyBeforeTheBuild", false, true, true, "installed"},
                      Case{"InstalledCopyWithoutABuild", false, true, false, "installed"},
                      Case{"BuildWhenNothingIsInstalled", false, false, true, "built"},
                      Case{"BuildAsTheLastWordEvenIfMissing", false, false, false, "built"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetDir, AnEmptyVariableCountsAsUnset) {
  // Both folders hold assets, so the result shows that the search went on in its usual order after
  // the empty value.
  Layout l(true, true);
  EXPECT_EQ(findAssetDir("", l.program, l.built), l.installed);
}

TEST(AssetDir, AnEmptyShareFolderIsNotAnInstalledCopy) {
  Layout l(false, true);
  // The folder exists but has no font, so the lookup must pass over it.
  fs::create_directories(l.installed);
  EXPECT_EQ(findAssetDir(nullptr, l.program, l.built), l.built);
  EXPECT_FALSE(holdsAssets(l.installed));
  EXPECT_TRUE(holdsAssets(l.built));
}

TEST(AssetDir, TheProgramFileIsThisTestProgram) {
  // Holds when these tests are linked into an executable of that name; renaming the executable
  // means changing this line.
  EXPECT_EQ(programFile().filename(), "test_shell");
}

}  // namespace
}  // namespace zorbel::shell
