#include "base/Error.h"
#include "base/Platform.h"
#include "finish/TryInGame.h"
#include "support/TempDir.h"
#include "wizard/WizardNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using fl::test::TempDir;
namespace fs = std::filesystem;

namespace {

// TMPDIR set to a folder of the test's own while it lives: scratch folders go there.
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder()
    {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~OwnTemporaryFolder()
    {
        if (had_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const TempDir& dir() const { return dir_; }
    // The scratch folders there.
    std::vector<std::string> scratch() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind(fl::kTryScratchPrefix, 0) == 0)
                names.push_back(entry.path().string());
        return names;
    }

private:
    TempDir dir_;
    bool had_ = false;
    std::string old_;
};

// Waits (a generous minute at most) until done() holds; false when it never did.
template <typename Done>
bool eventually(Done done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Makes path look a day old: a scratch folder that young is left alone at start.
void age(const std::string& path)
{
    const auto old = fs::last_write_time(path) - std::chrono::hours(24);
    fs::last_write_time(path, old);
}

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

TEST(TryInGame, NamesTheGamesCommandLineWouldSplitAreRefusedBeforeAnythingStarts)
{
    const struct {
        std::string model;
        std::string skin;
        std::string says; // empty: the game is started
    } cases[] = {
        {"sarge", "Night-Ops_2", ""},
        {"m+x", "red", "The model's folder name \"m+x\" holds a '+', which the game's command line reads"},
        {"m\"+echo X+\"", "red", "holds a '\"', which ends the quotes"},
        {"m;quit", "red", "holds a ';', which ends a command"},
        {"two words", "red", "holds a blank"},
        {"tab\tbed", "red", "holds a blank"},
        {"line\nend", "red", "The model's folder name \"line?end\" holds a control character"},
        {"sarge", "Fx+quit", "The skin name \"Fx+quit\" holds a '+'"},
    };
    const OwnTemporaryFolder tmp;
    const TempDir dir;
    const std::string pk3 = dir.write("skin_x.pk3", "PK");
    // The "game" leaves a mark in the folder above its home when it starts.
    const std::string program = dir.write("game", "#!/bin/sh\ntouch ../started\n");
    fs::permissions(program, fs::perms::owner_all);
    const fl::PlayableGame game{"OpenArena", program, "baseoa", "oa_dm1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model + "/" + c.skin);
        fl::WizardState state;
        state.ModelName = c.model;
        state.SkinName = c.skin;
        const std::string refusal = fl::tryInGameRefusal(state);
        if (c.says.empty()) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("Start the game yourself"), std::string::npos) << refusal;
        try {
            fl::tryInGame(game, pk3, state, true);
            ADD_FAILURE() << "the game was started";
        } catch (const fl::Error& e) {
            EXPECT_EQ(e.reason(), refusal);
        }
    }
    EXPECT_TRUE(tmp.scratch().empty()) << "no scratch folder is made for a refused name";
    EXPECT_FALSE(fs::exists(tmp.dir().path() + "/started"));
}

TEST(TryInGame, TheScratchHomeLivesWhileTheGameRunsAndGoesWhenItEnds)
{
    const OwnTemporaryFolder tmp;
    // A PK3 larger than any file the wizard reads whole, without taking the space.
    const std::string pk3 = tmp.dir().write("skin_big.pk3", "");
    fs::resize_file(pk3, fl::kMaxFileSize + 1);
    // The "game" runs until its home holds "go", and says where it ran from.
    const std::string program =
        tmp.dir().write("game", "#!/bin/sh\npwd > ../ran-in\ni=0\n"
                                "while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n");
    fs::permissions(program, fs::perms::owner_all);
    const fl::PlayableGame game{"OpenArena", program, "baseoa", "oa_dm1"};
    fl::WizardState state;
    state.ModelName = "sarge";
    state.SkinName = "big";

    const std::string home = fl::tryInGame(game, pk3, state, false);
    ASSERT_TRUE(eventually([&] { return fs::exists(tmp.dir().path() + "/ran-in"); }));
    EXPECT_EQ(fs::file_size(home + "/baseoa/skin_big.pk3"), fl::kMaxFileSize + 1);
    // Held while the game runs: a wizard starting now leaves it alone, however old it looks.
    age(home);
    EXPECT_TRUE(fl::removeUnheldScratchFolders(fl::kTryScratchPrefix).empty());
    EXPECT_TRUE(fs::exists(home + "/baseoa/skin_big.pk3"));

    // What the game writes goes with the folder.
    fs::create_directories(home + "/baseoa/screenshots");
    std::ofstream(home + "/baseoa/screenshots/shot0000.jpg") << "jpeg";
    fs::create_symlink(pk3, home + "/baseoa/link.pk3");
    std::ofstream(home + "/go");
    EXPECT_TRUE(eventually([&] { return !fs::exists(home); })) << home << " stays after the game ended";
    EXPECT_EQ(fs::file_size(pk3), fl::kMaxFileSize + 1) << "the user's PK3 stays";
}

TEST(TryInGame, AtStartOnlyScratchFoldersNothingHoldsAreRemoved)
{
    const OwnTemporaryFolder tmp;
    const std::string outside = tmp.dir().write("outside/keep.txt", "mine");
    const auto scratch = [&](const std::string& name) {
        const std::string path = tmp.dir().make(name);
        tmp.dir().write(name + "/baseoa/q3config.cfg", "seta name x");
        fs::create_directory_symlink(fl::parentFolder(outside), path + "/baseoa/linked-folder");
        fs::create_symlink(outside, path + "/baseoa/linked-file");
        age(path + "/baseoa");
        age(path);
        return path;
    };
    const std::string crashed = scratch(std::string(fl::kTryScratchPrefix) + "crashed");
    const std::string other = scratch("other-folder");
    const std::string fresh = tmp.dir().make(std::string(fl::kTryScratchPrefix) + "fresh");
    // One a running game holds: a lock on it, as the game and its watcher keep one.
    const std::string held = scratch(std::string(fl::kTryScratchPrefix) + "held");
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    EXPECT_EQ(fl::removeUnheldScratchFolders(fl::kTryScratchPrefix), std::vector<std::string>{crashed});
    ::close(lock);
    EXPECT_FALSE(fs::exists(crashed));
    for (const auto& kept : {other, fresh, held})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(fl::test::slurp(outside), "mine") << "links are removed, never followed";
}
