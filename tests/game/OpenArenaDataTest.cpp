// Debian's OpenArena data as installed: the file system sees the models the game has, and the
// game's patch archives win over the archives they patch.
#include "game/GameFileSystem.h"

#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using fl::test::TempDir;

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

bool installed()
{
    std::error_code ignored;
    return std::filesystem::exists(kOpenArenaData + "/pak0.pk3", ignored);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

TEST(OpenArenaData, TheModelListOfAStockInstallIsTheSetOfModelsInItsArchives)
{
    if (!installed())
        GTEST_SKIP() << "OpenArena's data is not installed (apt-get install openarena-data openarena-081-players)";
    // The expected set from Info-ZIP's listing of every archive, not from our reader.
    const auto listing =
        fl::test::runProgram({"sh", "-c",
                              "for f in \"$1\"/*.pk3; do unzip -Z1 \"$f\"; done "
                              "| grep -i '^models/players/[^/]\\+/' | cut -d/ -f3 | tr A-Z a-z | sort -u",
                              "sh", kOpenArenaData});
    const std::string& out = listing.output;
    ASSERT_EQ(listing.status, 0) << out;
    const std::vector<std::string> expected = lines(out);
    ASSERT_GE(expected.size(), 20u) << out;

    TempDir home;
    const auto game = fl::GameFileSystem::open(kOpenArenaData, {home.path(), "/"});
    EXPECT_EQ(game.folders(), std::vector<std::string>{kOpenArenaData}) << "the own folder does not exist yet";
    std::vector<std::string> names;
    for (const auto& model : game.playerModels()) {
        names.push_back(lower(model.name));
        EXPECT_TRUE(model.onlyInPk3()) << model.name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_NE(std::find(names.begin(), names.end(), "sarge"), names.end());
}

TEST(OpenArenaData, PatchArchivesWinOverTheArchivesTheyPatch)
{
    if (!installed())
        GTEST_SKIP() << "OpenArena's data is not installed";
    // Files that both the player archive and the 0.8.8 patch hold.
    const auto common = fl::test::runProgram(
        {"bash", "-c", "comm -12 <(unzip -Z1 \"$1\" | sort) <(unzip -Z1 \"$2\" | sort) | grep -v '/$'", "bash",
         kOpenArenaData + "/pak2-players.pk3", kOpenArenaData + "/pak6-patch088.pk3"});
    const std::string& out = common.output;
    ASSERT_EQ(common.status, 0) << out;
    const auto both = lines(out);
    ASSERT_FALSE(both.empty());

    TempDir home;
    const auto game = fl::GameFileSystem::open(kOpenArenaData, {home.path(), "/"});
    for (const auto& name : both) {
        const auto file = game.find(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->pk3, kOpenArenaData + "/pak6-patch088.pk3") << name;
    }
    // Reading from the real archives: an animation file is text that starts as the game expects.
    const std::string animation = game.read("models/players/sarge/animation.cfg");
    EXPECT_NE(animation.find("sex"), std::string::npos);
}
