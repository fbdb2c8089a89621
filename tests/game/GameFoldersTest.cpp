// The known layouts on a machine made in a temporary folder: its home and its system root.
#include "game/GameFolders.h"

#include "base/Error.h"
#include "game/GameFileSystem.h"
#include "game/Zips.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using fl::GameFolders;
using fl::Machine;
using fl::test::TempDir;

namespace {

// The temporary folder must be declared before the machine. The machine's initializer calls
// dir.make, which creates home/ann and root inside it, so swapping the two members would use dir
// before it is constructed.
struct FakeMachine {
    TempDir dir;
    Machine machine{dir.make("home/ann"), dir.make("root")};

    std::string system(const std::string& path) const { return machine.root + path; }
    // Plain concatenation with no separator, so the path given must start with "/". Unlike
    // dir.make it creates nothing, which is how the tests name a folder that does not exist yet.
    std::string home(const std::string& path) const { return machine.home + path; }
};

} // namespace

TEST(GameFolders, EitherFolderOfAKnownLayoutFindsTheOther)
{
    FakeMachine m;
    const std::string oaInstall = m.dir.make("root/usr/share/games/openarena/baseoa");
    m.dir.write("root/usr/share/games/openarena/baseoa/pak0.pk3", "");
    const std::string oaLinks = m.dir.make("root/usr/lib/openarena-server/baseoa");
    const std::string oaOwn = m.dir.make("home/ann/.openarena/baseoa");
    const std::string q3Install = m.dir.make("root/usr/share/games/quake3/baseq3");
    const std::string q3Own = m.home("/.q3a/baseq3"); // never started: not there yet
    const std::string elsewhere = m.dir.make("elsewhere/.openarena/baseoa");
    const std::string steam = m.dir.make("games/Quake 3 Arena/baseq3");

    // Each case pairs a given folder with the expected game name, own folder and installation. A
    // trailing slash changes nothing, and the server's link folder keeps itself as installation.
    // An own folder outside home still pairs with the system installation. The folder in no known
    // layout gives an empty name and installation, with itself as own folder.
    const struct {
        std::string given;
        GameFolders expected;
    } cases[] = {
        {oaOwn, {"OpenArena", oaOwn, oaInstall}},         {oaOwn + "/", {"OpenArena", oaOwn, oaInstall}},
        {oaInstall, {"OpenArena", oaOwn, oaInstall}},     {oaLinks, {"OpenArena", oaOwn, oaLinks}},
        {elsewhere, {"OpenArena", elsewhere, oaInstall}}, {q3Install, {"ioquake3", q3Own, q3Install}},
        {q3Own, {"ioquake3", q3Own, q3Install}},          {steam, {"", steam, ""}},
    };
    for (const auto& c : cases) {
        const GameFolders found = fl::gameFoldersFor(c.given, m.machine);
        EXPECT_EQ(found, c.expected) << c.given << " gave " << found.game << " | " << found.own << " | "
                                     << found.installation;
    }
    // The search order leaves out folders that do not exist. q3Own was never made, so only the
    // installation remains, while OpenArena's existing own folder comes before its installation.
    EXPECT_EQ(fl::gameFoldersFor(q3Install, m.machine).searchOrder(), std::vector<std::string>{q3Install});
    EXPECT_EQ(fl::gameFoldersFor(oaInstall, m.machine).searchOrder(), (std::vector<std::string>{oaOwn, oaInstall}));
    EXPECT_EQ(fl::gameFoldersFor(steam, m.machine).searchOrder(), std::vector<std::string>{steam});
}

TEST(GameFolders, InstalledGamesAreFoundAndTheOwnFolderCanBeMade)
{
    FakeMachine m;
    EXPECT_TRUE(fl::installedGames(m.machine).empty());
    // The engine without the game's data.
    m.dir.make("root/usr/lib/ioquake3/baseq3");
    // Still empty: a folder under usr/lib alone does not make a game count as installed.
    EXPECT_TRUE(fl::installedGames(m.machine).empty());

    const std::string q3Install = m.dir.make("root/usr/share/games/quake3/baseq3");
    m.dir.write("root/usr/share/games/quake3/baseq3/pak0.pk3", "");
    const std::string oaOwn = m.dir.make("home/ann/.openarena/baseoa"); // the game was removed, its folder stayed
    // OpenArena counts through its leftover own folder alone, with an empty installation. ioquake3
    // counts through the installation holding pak0.pk3, with its own folder named though not made.
    // OpenArena is expected first.
    const auto games = fl::installedGames(m.machine);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0], (GameFolders{"OpenArena", oaOwn, ""}));
    EXPECT_EQ(games[1], (GameFolders{"ioquake3", m.home("/.q3a/baseq3"), q3Install}));

    // Once made, the own folder joins the search order ahead of the installation, and making it a
    // second time must not throw.
    fl::createOwnFolder(games[1]);
    EXPECT_TRUE(std::filesystem::is_directory(m.home("/.q3a/baseq3")));
    fl::createOwnFolder(games[1]); // already there: nothing to do
    EXPECT_EQ(games[1].searchOrder(), (std::vector<std::string>{m.home("/.q3a/baseq3"), q3Install}));

    // A file stands where the own folder's parent should be, so creating the folder fails with an
    // Error naming the operation.
    m.dir.write("home/ann/blocked", "a file where a folder should be");
    try {
        fl::createOwnFolder({"ioquake3", m.home("/blocked/baseq3"), q3Install});
        FAIL() << "a folder was made below a file";
    } catch (const fl::Error& e) {
        EXPECT_EQ(e.operation(), "Creating the folder");
    }
}

TEST(GameFolders, TheWizardWritesIntoTheUsersOwnFolderWhenTheInstallationsIsChosen)
{
    FakeMachine m;
    const std::string oaInstall = m.dir.make("root/usr/share/games/openarena/baseoa");
    m.dir.write("root/usr/share/games/openarena/baseoa/pak0.pk3", "");
    const std::string oaLinks = m.dir.make("root/usr/lib/openarena/baseoa");
    const std::string oaOwn = m.home("/.openarena/baseoa"); // never started
    const std::string q3Own = m.dir.make("home/ann/.q3a/baseq3");
    const std::string steam = m.dir.make("games/Quake 3 Arena/baseq3");

    // Each case gives the folder the user picks and the folder writableGameFolder must return and
    // create. Choosing the installation or its link folder gives the own folder in home.
    const struct {
        std::string chosen;
        std::string written;
        bool neverStarted; // the own folder is removed first
    } cases[] = {
        {oaInstall, oaOwn, true}, {oaInstall + "/", oaOwn, true}, {oaLinks, oaOwn, true},
        {oaOwn, oaOwn, false},    {q3Own, q3Own, false},          {steam, steam, false},
    };
    for (const auto& c : cases) {
        // Removing the own folder before these cases makes each of them prove the folder is
        // created, not left over from an earlier case.
        if (c.neverStarted)
            std::filesystem::remove_all(m.home("/.openarena"));
        EXPECT_EQ(fl::writableGameFolder(c.chosen, m.machine), c.written) << c.chosen;
        EXPECT_TRUE(std::filesystem::is_directory(c.written)) << c.chosen;
    }
    // The installation is never written: only the own folder was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(oaInstall), std::filesystem::directory_iterator()), 1);
}

TEST(GameFolders, OpeningEitherFolderSearchesTheOwnOneFirst)
{
    FakeMachine m;
    const std::string install = m.dir.make("root/usr/share/games/openarena/baseoa");
    // The same name a.txt sits in both folders with different text, so which copy is read shows
    // which folder is searched first.
    fl::test::writeZip(install + "/pak0.pk3", {{"models/players/sarge/head.md3", "stock"}, {"a.txt", "stock"}});
    const std::string own = m.dir.make("home/ann/.openarena/baseoa");
    fl::test::writeZip(own + "/zzz-mine.pk3", {{"a.txt", "mine"}});
    // Opening either the installation or the own folder must give the same order, with the own
    // folder first.
    for (const auto& folder : {install, own}) {
        const auto game = fl::GameFileSystem::open(folder, m.machine);
        EXPECT_EQ(game.folders(), (std::vector<std::string>{own, install})) << folder;
        EXPECT_EQ(game.read("a.txt"), "mine") << folder;
        ASSERT_EQ(game.playerModels().size(), 1u);
        EXPECT_TRUE(game.playerModels()[0].onlyInPk3());
    }
}
