#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Packaging.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

fl::WizardState walkerSkin()
{
    fl::WizardState state;
    state.ModelName = "walker";
    state.SkinName = "Red One";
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
    for (int i = 0; i < 200 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return slurp(path);
}

} // namespace

TEST(ZipList, OneImageThreePartsNoBotNoReadme)
{
    EXPECT_EQ(fl::zipListLines(walkerSkin(), false, false),
              (std::vector<std::string>{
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
    state.PartCode[1].clear();
    state.PartCode[15] = "xx";
    state.PartName[15] = "extra";
    EXPECT_EQ(fl::zipListLines(state, true, true),
              (std::vector<std::string>{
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
    EXPECT_EQ(fl::archiverProgram(state), "/opt/win zip/wzzip");
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::SkinPk3),
              (std::vector<std::string>{"-rP", "skin_Red One.pk3", "@zipfilelist"}));
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ChosenPk3), (std::vector<std::string>{"-arP", "zzz skins.pk3", "@zipfilelist"}));
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ReplaceSkinPk3),
              (std::vector<std::string>{"-nrP", "skin_Red One.pk3", "@zipfilelist"}));
    state.PakFile.clear();
    EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ChosenPk3), (std::vector<std::string>{"-arP", "", "@zipfilelist"}));
    // An archive name that looks like options stays a file name.
    for (const auto& [pak, passed] : std::vector<std::pair<std::string, std::string>>{
             {"-mine.pk3", "./-mine.pk3"}, {"--", "./--"}, {"-", "./-"}, {"a-b.pk3", "a-b.pk3"}}) {
        state.PakFile = pak;
        EXPECT_EQ(fl::archiverArguments(state, fl::ArchiveMode::ChosenPk3), (std::vector<std::string>{"-arP", passed, "@zipfilelist"})) << pak;
    }
}

TEST(Archiver, PackageSkinStartsTheArchiverInTheGameFolder)
{
    TempDir dir(true);
    auto state = walkerSkin();
    state.Baseq3Path = dir.make("base q3");
    // A stand-in archiver that records how it was started; the folder is given relative.
    dir.write("win zip/wzzip", "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > started.tmp\n"
                               "mv started.tmp started\n");
    fs::permissions(fl::joinPath(dir.path(), "win zip", "wzzip"), fs::perms::owner_exec, fs::perm_options::add);
    state.WinzipPath = "win zip";
    const std::string before = fl::currentDirectory();

    fl::Process archiver = fl::PackageSkin(state, fl::ArchiveMode::SkinPk3, false, false);
    EXPECT_EQ(fl::currentDirectory(), before);
    EXPECT_EQ(awaitFile(fl::joinPath(state.Baseq3Path, "started")),
              fs::canonical(state.Baseq3Path).string() + "\n[-rP]\n[skin_Red One.pk3]\n[@zipfilelist]\n");
    EXPECT_TRUE(fs::exists(fl::joinPath(state.Baseq3Path, "zipfilelist")));
}

TEST(Archiver, MissingArchiverIsAnError)
{
    TempDir dir;
    auto state = walkerSkin();
    state.Baseq3Path = dir.make("baseq3");
    state.WinzipPath = dir.make("empty");
    EXPECT_THROW(fl::PackageSkin(state, fl::ArchiveMode::ChosenPk3, false, false), fl::Error);
}
