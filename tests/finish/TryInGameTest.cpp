#include "base/Platform.h"
#include "finish/TryInGame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using fl::test::TempDir;

namespace {

// The value that follows "+set NAME" in the arguments, or nothing.
std::string setting(const std::vector<std::string>& args, const std::string& name)
{
    for (std::size_t i = 0; i + 2 < args.size(); ++i) {
        if (args[i] == "+set" && args[i + 1] == name)
            return args[i + 2];
    }
    return "(not set)";
}

} // namespace

TEST(TryInGame, TheClientOfTheSkinsGameIsFoundOnlyWhereItIsInstalled)
{
    TempDir root;
    const fl::Machine machine{root.make("home/ann"), root.path()};
    const std::string own = root.make("home/ann/.openarena/baseoa");
    EXPECT_FALSE(fl::playableGameFor(own, machine)) << "no client installed";

    root.write("usr/games/openarena", "#!/bin/sh\n");
    root.write("usr/games/ioquake3", "#!/bin/sh\n");
    const auto openarena = fl::playableGameFor(own, machine);
    ASSERT_TRUE(openarena);
    EXPECT_EQ(openarena->name, "OpenArena");
    EXPECT_EQ(openarena->program, fl::joinPath(root.path(), "usr/games/openarena"));
    EXPECT_EQ(openarena->gameFolderName, "baseoa");

    // A skin made for ioquake3 is tried in ioquake3, not in the first game found.
    const auto ioq3 = fl::playableGameFor(root.make("home/ann/.q3a/baseq3"), machine);
    ASSERT_TRUE(ioq3);
    EXPECT_EQ(ioq3->name, "ioquake3");
}

TEST(TryInGame, TheSkinIsWornFromAScratchHomeAndTheBotAddedByName)
{
    fl::WizardState state;
    state.ModelName = "major";
    state.SkinName = "Night Ops";
    const fl::PlayableGame game{"OpenArena", "/usr/games/openarena", "baseoa", "oa_dm1"};
    const auto args = fl::tryInGameArguments(game, "/tmp/scratch", state, true);
    EXPECT_EQ(setting(args, "fs_homepath"), "/tmp/scratch");
    for (const char* cvar : {"model", "headmodel", "team_model", "team_headmodel"})
        EXPECT_EQ(setting(args, cvar), "major/Night Ops") << cvar;
    EXPECT_EQ(setting(args, "cg_thirdPerson"), "1");
    EXPECT_EQ(setting(args, "r_fullscreen"), "0");
    // One argument each, whatever blanks they hold: the game gets no command line to split.
    const auto bot = std::find(args.begin(), args.end(), "+addbot");
    ASSERT_NE(bot, args.end());
    EXPECT_EQ(*(bot + 1), "Night Ops");
    EXPECT_EQ(std::find(args.begin(), args.end(), "oa_dm1")[-1], "+map");

    const auto noBot = fl::tryInGameArguments(game, "/tmp/scratch", state, false);
    EXPECT_EQ(std::find(noBot.begin(), noBot.end(), "+addbot"), noBot.end());
}
