// The engine's search path over a fixture game (see SearchFixture.h): which place answers for a
// name, folder listings, the player models, reading, image names, and PK3s the engine skips.
#include "game/GameFileSystem.h"

#include "base/Error.h"
#include "game/SearchFixture.h"
#include "game/Zips.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

using fl::GameFileSystem;
using fl::test::SearchFixture;
using fl::test::TempDir;
using fl::test::whereFound;

namespace {

std::set<std::string> listed(const GameFileSystem& game, const std::string& folder, const std::string& extension)
{
    const auto names = game.listFiles(folder, extension);
    return {names.begin(), names.end()};
}

// Everything the file system answers about the fixture, as one text.
std::string allAnswers(const GameFileSystem& game, const SearchFixture& f)
{
    std::string text;
    for (const auto& name : fl::test::fixtureNames()) {
        text += name + " -> " + whereFound(game, f, name);
        if (game.exists(name))
            text += " [" + game.read(name) + "]";
        text += "\n";
    }
    for (const auto& query : fl::test::fixtureFolders()) {
        text += "dir " + query.folder + " " + query.extension + ":";
        for (const auto& name : game.listFiles(query.folder, query.extension))
            text += " '" + name + "'";
        text += "\n";
    }
    for (const auto& model : game.playerModels())
        text += "model " + model.name + " " + model.looseFolder + "\n";
    return text;
}

} // namespace

TEST(GameFileSystem, EachNameIsAnsweredByThePlaceTheEngineSearchesFirst)
{
    TempDir dir;
    const SearchFixture f = fl::test::makeSearchFixture(dir, false);
    const GameFileSystem game(f.folders());
    const struct {
        const char* name;
        const char* where;
        const char* why;
    } cases[] = {
        {"a/one.txt", "own", "the own folder's loose file beats everything"},
        {"a/two.txt", "pak1.pk3", "a later PK3 beats an earlier one"},
        {"a/three.txt", "installation", "a loose file beats the PK3s of its folder"},
        {"a/four.txt", "zz.pk3", "the own folder's PK3 beats the installation's loose file"},
        {"a/five.txt", "pak2.pk3dir", "a *.pk3dir folder sorts among the PK3s"},
        {"a/sort.txt", "pak_x.pk3", "PK3 names sort with letters folded to upper case"},
        {"a/upper.txt", "pak0.pk3", "names in PK3s ignore case"},
        {"A/UPPER.txt", "pak0.pk3", "names in PK3s ignore case"},
        {"a/Loose.txt", "installation", "a loose file by its own case"},
        {"a/loose.txt", "-", "loose files are opened with the case asked for"},
        {"dots/x..y.txt", "-", "names with '..' are never looked up"},
        {"a/none.txt", "-", "a name nowhere"},
        {"a/sub/deeper/deepest.txt", "pak0.pk3", "deep names"},
        {"models/players/loosemodel/icon_x.tga", "pak1.pk3", "a PK3 entry below a loose folder of another case"},
        {"models/players/LooseModel/head.md3", "-", "the loose folder has another case"},
        {"/a/one.txt", "own", "one leading '/' is dropped, as the engine drops it"},
        {"\\a/two.txt", "pak1.pk3", "one leading '\\' is dropped too"},
        {"//a/one.txt", "-", "a second leading separator is kept, and never looked up"},
        {"a/../a/one.txt", "-", "names with '..' are never looked up"},
        {"", "-", "no name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whereFound(game, f, c.name), c.where) << c.name << ": " << c.why;

    EXPECT_EQ(game.searchPath(),
              (std::vector<std::string>{f.own, f.own + "/zz.pk3", f.installation, f.installation + "/pak_x.pk3",
                                        f.installation + "/pakz.pk3", f.installation + "/pak2.pk3dir",
                                        f.installation + "/pak1.pk3", f.installation + "/pak0.pk3"}));
}

TEST(GameFileSystem, FoundFilesSayWhereAndReadFromThere)
{
    TempDir dir;
    const SearchFixture f = fl::test::makeSearchFixture(dir, false);
    const GameFileSystem game(f.folders());

    const auto loose = game.find("a/one.txt");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->looseFile, f.own + "/a/one.txt");
    EXPECT_EQ(loose->size, 3u);
    const auto packed = game.find("A/upper.txt");
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->pk3, f.installation + "/pak0.pk3");
    EXPECT_EQ(packed->entry, "a/Upper.TXT");
    EXPECT_EQ(packed->name, "A/upper.txt");

    EXPECT_EQ(game.read("a/one.txt"), "own");
    EXPECT_EQ(game.read("a/four.txt"), "own zz");
    EXPECT_EQ(game.read("a/two.txt"), "pak1");
    EXPECT_EQ(game.read("a/five.txt"), "pak2.pk3dir");
    EXPECT_EQ(game.read("a\\two.txt"), "pak1");
    EXPECT_EQ(game.read("a/three.txt", 12), "installation");
    for (const auto& [name, bound] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"a/three.txt", 11}, {"a/two.txt", 3}, {"a/none.txt", 100}}) {
        try {
            game.read(name, bound);
            ADD_FAILURE() << name << " was read";
        } catch (const fl::Error& e) {
            EXPECT_EQ(e.operation(), "Reading the game file");
        }
    }
}

// What a player has who adds a PK3 to the game: the game's PK3s without the loose files, a PK3
// of the same name replaced, and files about to be packed found as the new PK3's.
TEST(GameFileSystem, APlayersViewHasThePk3sAndTheFilesAboutToBePacked)
{
    TempDir dir;
    const SearchFixture f = fl::test::makeSearchFixture(dir, false);
    GameFileSystem game(f.folders());
    game.leaveOutLooseFiles();
    game.leaveOutPk3Named("PAK1.pk3");
    EXPECT_EQ(game.searchPath(),
              (std::vector<std::string>{f.own + "/zz.pk3", f.installation + "/pak_x.pk3", f.installation + "/pakz.pk3",
                                        f.installation + "/pak0.pk3"}));
    EXPECT_EQ(whereFound(game, f, "a/one.txt"), "pak0.pk3");
    EXPECT_EQ(whereFound(game, f, "a/three.txt"), "pak0.pk3");
    EXPECT_EQ(whereFound(game, f, "a/two.txt"), "pak0.pk3"); // pak1.pk3 is left out

    game.addFilesFirst("new.pk3", f.own, {"A\\ONE.TXT", "a/missing.txt"});
    const auto staged = game.find("/a/One.txt");
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->looseFile, f.own + "/a/one.txt");
    EXPECT_EQ(staged->pk3, "new.pk3");
    EXPECT_FALSE(staged->loose());
    EXPECT_EQ(game.read("a/ONE.txt"), "own");
    EXPECT_EQ(game.readPrefix("a/one.txt", 2), "ow");
    // Listed but not on disk, or on disk but not listed: the game's PK3s answer.
    EXPECT_EQ(whereFound(game, f, "a/missing.txt"), "-");
    EXPECT_EQ(whereFound(game, f, "a/three.txt"), "pak0.pk3");
    EXPECT_EQ(game.searchPath().front(), "new.pk3");
}

TEST(GameFileSystem, ListingJoinsLooseAndPackedNamesAsTheEngineDoes)
{
    TempDir dir;
    const SearchFixture f = fl::test::makeSearchFixture(dir, false);
    const GameFileSystem game(f.folders());
    // Names as stored, each once ignoring case; PK3 entries one folder deeper come along, and a
    // PK3's entry for the folder itself gives an empty name, as the engine lists them.
    EXPECT_EQ(listed(game, "a", ".txt"),
              (std::set<std::string>{"one.txt", "four.txt", "Loose.txt", "three.txt", "sort.txt", "five.txt", "two.txt",
                                     "Upper.TXT", "sub/deep.txt"}));
    // PK3 names ignore case; the loose folders are "a", not "A".
    EXPECT_EQ(listed(game, "A", ".TXT"), (std::set<std::string>{"one.txt", "four.txt", "three.txt", "sort.txt",
                                                                "five.txt", "two.txt", "Upper.TXT", "sub/deep.txt"}));
    EXPECT_EQ(listed(game, "models/players", "/"), (std::set<std::string>{"ownmodel", "loosemodel", "", "sarge/"}));
    EXPECT_TRUE(game.listFiles("../base", "").empty());
    EXPECT_TRUE(game.listFiles("nothing/here", "").empty());
}

TEST(GameFileSystem, PlayerModelsAreEveryFolderBelowModelsPlayersLooseOrPacked)
{
    TempDir dir;
    const SearchFixture f = fl::test::makeSearchFixture(dir, false);
    const GameFileSystem game(f.folders());
    std::vector<std::pair<std::string, std::string>> models;
    for (const auto& model : game.playerModels())
        models.emplace_back(model.name, model.looseFolder);
    EXPECT_EQ(models, (std::vector<std::pair<std::string, std::string>>{
                          {"ghost", ""}, // no folder entry in its PK3: still a model
                          {"loosemodel", f.installation + "/models/players/loosemodel"},
                          {"ownmodel", f.own + "/models/players/ownmodel"},
                          {"sarge", ""},
                      }));
    EXPECT_TRUE(game.playerModels()[0].onlyInPk3());
}

TEST(GameFileSystem, ArchivesTheEngineSkipsChangeNothingButOneLineEach)
{
    TempDir clean;
    const SearchFixture good = fl::test::makeSearchFixture(clean, false);
    const std::string expected = allAnswers(GameFileSystem(good.folders()), good);

    TempDir broken;
    const SearchFixture bad = fl::test::makeSearchFixture(broken, true);
    std::vector<std::string> lines;
    const GameFileSystem game(bad.folders(), [&](const std::string& line) { lines.push_back(line); });
    std::string answers = allAnswers(game, bad);
    // The answers name the fixture's folders; compare them as if both were in one place.
    for (std::size_t at; (at = answers.find(broken.path())) != std::string::npos;)
        answers.replace(at, broken.path().size(), clean.path());
    EXPECT_EQ(answers, expected);

    ASSERT_EQ(lines.size(), bad.badArchives.size());
    for (const auto& path : bad.badArchives) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.find(path) != std::string::npos && line.find('\n') == std::string::npos;
                                }),
                  1)
            << path;
    }

    // Without a sink the lines go to standard error, one for each archive.
    testing::internal::CaptureStderr();
    const GameFileSystem quiet(bad.folders());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(bad.badArchives.size())) << err;
    EXPECT_EQ(quiet.searchPath(), game.searchPath());
}

TEST(GameFileSystem, AGameFolderThatCannotBeReadIsAnError)
{
    TempDir dir;
    const std::string file = dir.write("file.txt", "x");
    for (const auto& folder : {dir.path() + "/missing", file}) {
        try {
            GameFileSystem game({folder});
            ADD_FAILURE() << folder << " was opened";
        } catch (const fl::Error& e) {
            EXPECT_EQ(e.operation(), "Opening the game folder");
            EXPECT_EQ(e.path(), folder);
        }
    }
    EXPECT_THROW(GameFileSystem::open(dir.path() + "/missing", {dir.path(), dir.path()}), fl::Error);
}

TEST(GameFileSystem, ImageNamesAreTriedInTheRenderersOrder)
{
    const std::string longFolder(60, 'a');
    const struct {
        std::string name;
        std::vector<std::string> tried;
    } cases[] = {
        {"m/red.tga", {"m/red.tga", "m/red.jpg", "m/red.jpeg", "m/red.png", "m/red.pcx", "m/red.bmp"}},
        {"m/red.jpg", {"m/red.jpg", "m/red.tga", "m/red.jpeg", "m/red.png", "m/red.pcx", "m/red.bmp"}},
        {"m/red.PNG", {"m/red.PNG", "m/red.tga", "m/red.jpg", "m/red.jpeg", "m/red.pcx", "m/red.bmp"}},
        {"m/red", {"m/red.tga", "m/red.jpg", "m/red.jpeg", "m/red.png", "m/red.pcx", "m/red.bmp"}},
        {"m/red.dds",
         {"m/red.dds.tga", "m/red.dds.jpg", "m/red.dds.jpeg", "m/red.dds.png", "m/red.dds.pcx", "m/red.dds.bmp"}},
        {"m.d/red", {"m.d/red.tga", "m.d/red.jpg", "m.d/red.jpeg", "m.d/red.png", "m.d/red.pcx", "m.d/red.bmp"}},
        // Cut to 63 characters first: the extension is lost.
        {longFolder + "/b.tga",
         {longFolder + "/b..tga", longFolder + "/b..jpg", longFolder + "/b..jpeg", longFolder + "/b..png",
          longFolder + "/b..pcx", longFolder + "/b..bmp"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fl::imageCandidates(c.name), c.tried) << c.name;

    // Each name through the whole search path before the next: a TGA in the installation's
    // PK3 beats a JPEG in the own folder.
    TempDir dir;
    const std::string own = dir.make("own");
    const std::string install = dir.make("install");
    dir.write("own/m/skin.jpg", "own jpg");
    dir.write("own/m/other.png", "own png");
    fl::test::writeZip(install + "/pak0.pk3", {{"m/skin.tga", "tga"}, {"m/other.JPG", "pk3 jpg"}});
    const GameFileSystem game({own, install});
    const struct {
        const char* name;
        const char* found;
    } images[] = {
        {"m/skin.tga", "m/skin.tga"}, {"m/skin.png", "m/skin.tga"},   {"m/skin.jpg", "m/skin.jpg"},
        {"m/skin", "m/skin.tga"},     {"m/other.tga", "m/other.jpg"}, {"m/none.tga", "-"},
    };
    for (const auto& c : images) {
        const auto file = game.findImage(c.name);
        EXPECT_EQ(file ? file->name : "-", c.found) << c.name;
    }
    EXPECT_EQ(game.findImage("m/skin.jpg")->looseFile, own + "/m/skin.jpg");
}

namespace {

std::string placeOf(const fl::GameFile& file)
{
    return file.looseFile + "|" + file.pk3 + "|" + file.entry + "|" + std::to_string(file.size);
}

} // namespace

// A listed name is read from the place that listed it, unless a place above holds it without
// listing it (a loose folder lists one folder only; files about to be packed are never listed),
// or the listing place cannot open it: then find() decides. Whatever the search path, each file
// is the one find() finds.
TEST(GameFileSystem, ListedFilesAreTheFilesFindFinds)
{
    TempDir dir;
    const SearchFixture f = fl::test::makeSearchFixture(dir, false);
    // Held loose above the PK3 that lists it one folder deeper, and a link to nothing listed in
    // the own folder over a real script in a PK3.
    const std::string deep = fl::test::slurp(fl::test::writeZip(
        dir.path() + "/deep.zip", {{"scripts/sub/deep.shader", "packed"}, {"scripts/gone.shader", "packed"}}));
    std::ofstream(f.own + "/zzz.pk3", std::ios::binary) << deep;
    std::filesystem::create_directories(f.own + "/scripts/sub");
    std::ofstream(f.own + "/scripts/sub/deep.shader") << "loose";
    std::filesystem::create_symlink(f.own + "/nowhere", f.own + "/scripts/gone.shader");

    GameFileSystem game(f.folders());
    GameFileSystem packed(game);
    packed.leaveOutLooseFiles();
    GameFileSystem staged(game);
    staged.addFilesFirst(f.own + "/skin.pk3", f.own, {"scripts/sub/deep.shader", "a/one.txt"});
    std::vector<fl::test::DirQuery> queries = fl::test::fixtureFolders();
    queries.push_back({"scripts", ".shader"});
    for (const auto* files : {&game, &packed, &staged}) {
        for (const auto& query : queries) {
            SCOPED_TRACE(query.folder + " " + query.extension);
            std::vector<std::string> expected;
            for (const auto& name : files->listFiles(query.folder, query.extension)) {
                if (const auto file = files->find(query.folder + "/" + name))
                    expected.push_back(file->name + " " + placeOf(*file));
            }
            std::vector<std::string> listed;
            for (const auto& file : files->findListed(query.folder, query.extension)) {
                listed.push_back(file.name + " " + placeOf(file));
                EXPECT_EQ(files->read(file), files->read(file.name));
            }
            EXPECT_EQ(listed, expected);
        }
    }
    const auto byName = [](const std::vector<fl::GameFile>& files, const std::string& name) {
        for (const auto& file : files)
            if (file.name == name)
                return placeOf(file);
        return std::string("-");
    };
    const auto shaders = game.findListed("scripts", ".shader");
    EXPECT_EQ(byName(shaders, "scripts/sub/deep.shader"), f.own + "/scripts/sub/deep.shader|||5");
    EXPECT_EQ(byName(shaders, "scripts/gone.shader"), "|" + f.own + "/zzz.pk3|scripts/gone.shader|6");
    EXPECT_EQ(game.read("scripts/sub/deep.shader"), "loose");
}

// Shader scripts are read one at a time and only what a lookup needs is kept. A script larger than
// a shader script may be is not read at all, with one line to say so; the others still count.
TEST(GameFileSystem, ReadsShaderScriptsOneAtATimeAndSkipsOversizedOnes)
{
    const TempDir dir;
    dir.write("models/players/m/head.md3", "x");
    dir.write("scripts/a.shader", "skin { { map a.tga } }\n// " + std::string(1 << 20, 'c') + "\n");
    std::string big = "big { { map big.tga } }\n";
    big.resize(static_cast<std::size_t>(fl::kMaxShaderScriptBytes) + 1, ' ');
    dir.write("scripts/b.shader", big);
    dir.write("scripts/c.shader", "other { { map c.tga } }\n");
    const GameFileSystem game({dir.path()});

    std::vector<std::string> lines;
    const fl::ShaderIndex shaders = fl::readShaderIndex(game, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("scripts/b.shader"), std::string::npos) << lines[0];
    EXPECT_EQ(shaders.skippedScripts().size(), 1u);
    EXPECT_FALSE(shaders.defines("big"));
    EXPECT_EQ(shaders.findImage("skin")->map, "a.tga");
    EXPECT_EQ(shaders.findImage("other")->map, "c.tga");
    // The megabyte of comment in a.shader is not kept.
    EXPECT_LT(shaders.bytesHeld(), 4096u);
}
