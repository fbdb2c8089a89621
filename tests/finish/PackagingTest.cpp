/*
 * Tests of packing a finished skin. They cover the list of files handed to the archiver
 * (zipListLines, packedGamePaths, WriteZipList) and the archiver's path and arguments for each
 * ArchiveMode. They also check that PackageSkin starts the archiver in the game folder, that a
 * failure is reported in the archiver's own words, and how the question before replacing an older
 * archive is worded. The last test covers the check run before packing. walkerSkin builds a
 * minimal state that the cases then change, and awaitFile reads what a started program writes once
 * it appears.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Packaging.h"
#include "finish/PackingCheck.h"
#include "game/GameFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

// Minimal skin: one used image in slot 0 and three used parts; every other image slot is marked
// free.
fl::WizardState walkerSkin()
{
    fl::WizardState state;
    state.ModelName = "walker";
    state.SkinName = "Red One";
    // Slots holding kFreeImageCode count as unused and are left out of the zip list.
    state.ImageCode.fill(fl::kFreeImageCode);
    state.ImageCode[0] = "h1";
    state.ImageFile[0] = "red_head.tga";
    state.PartCode[0] = "hd";
    state.PartName[0] = "head";
    state.PartCode[1] = "up";
    state.PartName[1] = "upper";
    state.PartCode[2] = "lo";
    state.PartName[2] = "lower";
    return state;
}

// Waits for a file that a started program writes.
std::string awaitFile(const std::string& path)
{
    // Polls at most 200 times, 20 ms apart (about four seconds), and reads the file whether or not
    // it appeared.
    for (int i = 0; i < 200 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A short extra pause after the file appears, before it is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return slurp(path);
}

} // namespace

// Without bots or readme the list holds the image, one .skin per used part (PartName_SkinName),
// and the icon under a wildcard extension. Paths use backslashes and keep the space in the skin
// name.
TEST(ZipList, OneImageThreePartsNoBotNoReadme)
{
    EXPECT_EQ(fl::zipListLines(walkerSkin(), false, false), (std::vector<std::string>{
                                                                "models\\players\\walker\\red_head.tga",
                                                                "models\\players\\walker\\head_Red One.skin",
                                                                "models\\players\\walker\\upper_Red One.skin",
                                                                "models\\players\\walker\\lower_Red One.skin",
                                                                "models\\players\\walker\\icon_Red One.*",
                                                            }));
}

TEST(ZipList, AllGroupsInOrderSkippingFreeEntriesAnywhere)
{
    auto state = walkerSkin();
    // An image chosen twice is listed twice; free entries between used ones are skipped.
    state.ImageCode[5] = "b1";
    state.ImageFile[5] = "red_head.tga";
    // Clearing the part code frees slot 1, so upper_Red One.skin drops out of the list.
    state.PartCode[1].clear();
    state.PartCode[15] = "xx";
    state.PartName[15] = "extra";
    // Both flags on: the four bot .c files and scripts\Red One.bot come first, then images, skins,
    // the readme, and the icon last.
    EXPECT_EQ(fl::zipListLines(state, true, true), (std::vector<std::string>{
                                                       "botfiles\\bots\\Red One_w.c",
                                                       "botfiles\\bots\\Red One_i.c",
                                                       "botfiles\\bots\\Red One_t.c",
                                                       "botfiles\\bots\\Red One_c.c",
                                                       "scripts\\Red One.bot",
                                                       "models\\players\\walker\\red_head.tga",
                                                       "models\\players\\walker\\red_head.tga",
                                                       "models\\players\\walker\\head_Red One.skin",
                                                       "models\\players\\walker\\lower_Red One.skin",
                                                       "models\\players\\walker\\extra_Red One.skin",
                                                       "models\\players\\walker\\readme_Red One.txt",
                                                       "models\\players\\walker\\icon_Red One.*",
                                                   }));
}

TEST(ZipList, TheSkinsShaderScriptLastWhenItWasWritten)
{
    // The fifth argument adds the skin's shader script after everything else; packedGamePaths
    // gives the same entry with forward slashes.
    const auto lines = fl::zipListLines(walkerSkin(), false, false, false, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "scripts\\Red One.shader");
    EXPECT_EQ(fl::packedGamePaths(walkerSkin(), false, false, false, true).back(), "scripts/Red One.shader");
}

TEST(ZipList, WrittenIntoTheGameFolder)
{
    TempDir dir;
    auto state = walkerSkin();
    state.Baseq3Path = dir.make("baseq3");
    // The file zipfilelist in the game folder holds the same lines, each ended by CR LF.
    fl::WriteZipList(state, false, false);
    std::string expected;
    for (const auto& line : fl::zipListLines(state, false, false))
        expected += line + "\r\n";
    EXPECT_EQ(slurp(fl::joinPath(state.Baseq3Path, "zipfilelist")), expected);
}

TEST(Archiver, ArgumentVectors)
{
    auto state = walkerSkin();
    state.WinzipPath = "/opt/win zip";
    state.PakFile = "zzz skins.pk3";
    // The program is wzzip inside WinzipPath; the space in the path is kept as it is.
    EXPECT_EQ(fl::archiverProgram(state), "/opt/win zip/wzzip");
    // SkinPk3 passes -rP with skin_<SkinName>.pk3, ChosenPk3 passes -arP with PakFile, and
    // ReplaceSkinPk3 passes -nrP; the list always goes last, as @zipfilelist.
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::SkinPk3),
              (std::vector<std::string>{"-rP", "skin_Red One.pk3", "@zipfilelist"}));
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ChosenPk3),
              (std::vector<std::string>{"-arP", "zzz skins.pk3", "@zipfilelist"}));
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ReplaceSkinPk3),
              (std::vector<std::string>{"-nrP", "skin_Red One.pk3", "@zipfilelist"}));
    state.PakFile.clear();
    // An empty PakFile is still passed, as an empty argument.
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ChosenPk3),
              (std::vector<std::string>{"-arP", "", "@zipfilelist"}));
    // An archive name that looks like options stays a file name.
    for (const auto& [pak, passed] : std::vector<std::pair<std::string, std::string>>{
             {"-mine.pk3", "./-mine.pk3"}, {"--", "./--"}, {"-", "./-"}, {"a-b.pk3", "a-b.pk3"}}) {
        // A name that begins with a dash gets "./" in front, so "-mine.pk3" becomes "./-mine.pk3";
        // a dash further in, as in "a-b.pk3", is left alone.
        state.PakFile = pak;
        EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ChosenPk3),
                  (std::vector<std::string>{"-arP", passed, "@zipfilelist"}))
            << pak;
    }
}

TEST(Archiver, PackageSkinStartsTheArchiverInTheGameFolder)
{
    TempDir dir(true);
    auto state = walkerSkin();
    // The game folder's name holds a space, which the started archiver must still run in.
    state.Baseq3Path = dir.make("base q3");
    // A stand-in archiver that records how it was started; the folder is given relative.
    dir.write("win zip/wzzip", "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > started.tmp\n"
                               "mv started.tmp started\n");
    fs::permissions(fl::joinPath(dir.path(), "win zip", "wzzip"), fs::perms::owner_exec, fs::perm_options::add);
    state.WinzipPath = "win zip";
    const std::string before = fl::currentDirectory();

    fl::Process archiver = fl::PackageSkin(state, fl::ArchiveMode::SkinPk3, false, false);
    // PackageSkin must leave the test process's working directory as it found it.
    EXPECT_EQ(fl::currentDirectory(), before);
    // The script prints pwd and then each argument in brackets, one per line. The pwd line shows
    // the archiver ran in the canonical game folder, and the brackets show each argument arrived
    // whole, spaces included.
    EXPECT_EQ(awaitFile(fl::joinPath(state.Baseq3Path, "started")),
              fs::canonical(state.Baseq3Path).string() + "\n[-rP]\n[skin_Red One.pk3]\n[@zipfilelist]\n");
    // The zip list is written into the game folder before the archiver starts.
    EXPECT_TRUE(fs::exists(fl::joinPath(state.Baseq3Path, "zipfilelist")));
}

TEST(Archiver, MissingArchiverIsAnError)
{
    TempDir dir;
    auto state = walkerSkin();
    state.Baseq3Path = dir.make("baseq3");
    state.WinzipPath = dir.make("empty");
    // The folder holds no wzzip, so PackageSkin throws instead of returning a Process.
    EXPECT_THROW(fl::PackageSkin(state, fl::ArchiveMode::ChosenPk3, false, false), fl::Error);
}

// A failed archiver is reported in its own words; one that said nothing, by how it ended.
TEST(Archiver, FailureInItsOwnWordsOrHowItEnded)
{
    TempDir dir(true);
    const struct {
        const char* script;
        const char* reason;
    } cases[] = {
        {"echo 'wzzip: cannot write skin_red.pk3: No space left on device' >&2; echo >&2; exit 2",
         "wzzip: cannot write skin_red.pk3: No space left on device"},
        {"exit 3", "the archiver ended with status 3"},
        {"kill -9 $$", "the archiver was stopped by signal 9"},
    };
    for (const auto& c : cases) {
        const std::string program = dir.write("archiver", std::string("#!/bin/sh\n") + c.script + "\n");
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        // Started directly with no arguments in the temporary folder; the loop polls until the
        // script ends.
        fl::Process archiver = fl::startCapturedProcess(program, {}, dir.path());
        while (archiver.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(archiver.succeeded()) << c.script;
        // The stderr text is taken without the trailing blank line; with no output, the status or
        // the signal number is named.
        EXPECT_EQ(fl::archiverFailure(archiver), c.reason) << c.script;
    }
}

// Before Replace drops an older archive of the skin's name, the question says what it holds.
TEST(Archiver, TheQuestionNamesWhatAnOlderArchiveHoldsBesidesTheSkin)
{
    // Each ArchiveOthers lists other skins, then other bots, then the count of other files; the
    // expected question follows from them.
    const struct {
        fl::ArchiveOthers others;
        const char* question;
    } cases[] = {
        {{},
         "skin_red.pk3 is already in the game folder and holds nothing but this skin. Replace it with a new "
         "archive that holds only this skin, or add this skin to it?"},
        {{{}, {}, 1},
         "skin_red.pk3 is already in the game folder. Besides this skin it holds 1 other file.\n\n"
         "Replace makes a new archive that holds only this skin, and they are lost. Add puts this skin "
         "into the archive and keeps them."},
        {{{"major/red"}, {"Rusty", "Ember"}, 4},
         "skin_red.pk3 is already in the game folder. Besides this skin it holds 4 other files: the skin major/red, "
         "the bots Rusty and Ember.\n\nReplace makes a new archive that holds only this skin, and they are lost. Add "
         "puts this skin into the archive and keeps them."},
        {{{"major/red", "sarge/red", "tony/red"}, {}, 3},
         "skin_red.pk3 is already in the game folder. Besides this skin it holds 3 other files: the skins major/red, "
         "sarge/red and tony/red.\n\nReplace makes a new archive that holds only this skin, and they are lost. Add "
         "puts this skin into the archive and keeps them."},
    };
    // One other file and no names gives the singular "file" and no list. One skin gives "skin";
    // two or three names are joined with commas and a final "and".
    for (const auto& c : cases)
        EXPECT_EQ(fl::archiveOthersQuestion("skin_red.pk3", c.others), c.question);
}

// The check before packing needs the model's meshes: without them, or without a game, it says
// why it did not run and holds nothing up. A model the author has only loose is checked over.
TEST(CheckBeforePacking, SaysWhyItDidNotRunOrChecksOverALooseModel)
{
    TempDir dir;
    auto state = walkerSkin();
    state.Baseq3Path = dir.make("baseq3");
    // Opens a fresh file system on each call, so it sees files written after earlier calls.
    const auto open = [&] {
        return fl::GameFileSystem(std::vector<std::string>{state.Baseq3Path}, [](const std::string&) {});
    };
    fl::PackedSkin packed;
    packed.archive = fl::ArchiveMode::SkinPk3;

    // Without a game the check reports no errors and a single warning that ends with the reason
    // given.
    fl::PackingCheck check = fl::checkFinishedSkin(nullptr, "no game folder", state, packed);
    EXPECT_TRUE(check.errors.empty());
    EXPECT_EQ(check.warnings, std::vector<std::string>{"The skin could not be checked: no game folder"});

    const fl::GameFileSystem empty = open();
    EXPECT_FALSE(fl::modelHasMeshes(empty, "walker"));
    // An empty baseq3 has no .md3 for walker, so the check warns and stops there.
    check = fl::checkFinishedSkin(&empty, "", state, packed);
    EXPECT_EQ(check.warnings,
              std::vector<std::string>{"The skin was not checked: the game has no model files (.md3) for walker."});

    // One mesh, loose, is enough to check against; the PK3 would not hold it.
    dir.write("baseq3/models/players/walker/head.md3", "not a mesh");
    // A single .md3 file for the model is enough; another model, sarge, still has none.
    EXPECT_TRUE(fl::modelHasMeshes(open(), "walker"));
    EXPECT_FALSE(fl::modelHasMeshes(open(), "sarge"));
    const fl::GameFileSystem game = open();
    check = fl::checkFinishedSkin(&game, "", state, packed);
    std::string said;
    for (const auto& finding : check.errors)
        said += fl::findingLine(finding) + "\n";
    for (const auto& warning : check.warnings)
        said += warning + "\n";
    // No "not checked" warning may appear, and head.md3 must be named, which shows the loose file
    // was read and checked.
    EXPECT_EQ(said.find("not checked"), std::string::npos) << said;
    EXPECT_NE(said.find("head.md3"), std::string::npos) << "the loose mesh was read: " << said;
}
