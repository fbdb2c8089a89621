// One PK3's directory: the engine's name rules, and archives the engine would not load.
#include "game/Pk3.h"

#include "base/Error.h"
#include "game/Zips.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using fl::Pk3;
using fl::test::TempDir;
using fl::test::writeZip;

namespace {

std::string nameOf(const Pk3& pk3, std::optional<std::size_t> entry)
{
    return entry ? std::string(pk3.name(*entry)) : "<none>";
}

} // namespace

TEST(Pk3, NamesMatchIgnoringCaseAndSeparatorKindAndTheLastOfEqualNamesWins)
{
    TempDir dir;
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"models/", ""},
                                                    {"Models/Players/Sarge/Head.MD3", "head"},
                                                    {"textures\\old\\wall.tga", "wall"},
                                                    {"scripts/Dup.shader", "first"},
                                                    {"scripts/dup.SHADER", "second"}}));
    const struct {
        const char* query;
        const char* found;
    } cases[] = {
        {"models/players/sarge/head.md3", "Models/Players/Sarge/Head.MD3"},
        {"MODELS/PLAYERS/SARGE/HEAD.MD3", "Models/Players/Sarge/Head.MD3"},
        {"models\\players\\sarge\\head.md3", "Models/Players/Sarge/Head.MD3"},
        {"textures/old/wall.tga", "textures\\old\\wall.tga"},
        {"scripts/dup.shader", "scripts/dup.SHADER"},
        {"models/", "models/"},
        {"models", "<none>"},
        {"models/players/sarge/head", "<none>"},
        {"models/players/sarge/head.md3x", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(pk3, pk3.find(c.query)), c.found) << c.query;
    EXPECT_EQ(pk3.read(*pk3.find("scripts/dup.shader"), 100), "second");
    EXPECT_EQ(pk3.count(), 5u);
}

TEST(Pk3, EntriesThatCouldLeaveTheArchiveAreLeftOut)
{
    TempDir dir;
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"../escape.txt", "x"},
                                                    {"/etc/absolute.txt", "x"},
                                                    {"\\windows.txt", "x"},
                                                    {"c:/drive.txt", "x"},
                                                    {"a/../b.txt", "x"},
                                                    {"ok/file.txt", "fine"}}));
    ASSERT_EQ(pk3.count(), 1u);
    EXPECT_EQ(pk3.name(0), "ok/file.txt");
    for (const char* name : {"../escape.txt", "/etc/absolute.txt", "\\windows.txt", "c:/drive.txt", "a/../b.txt"})
        EXPECT_FALSE(pk3.find(name)) << name;
}

TEST(Pk3, PrefixListsEntriesBelowAFolderInNameOrder)
{
    TempDir dir;
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"models/players/b/x", ""},
                                                    {"Models/Players/A/y", ""},
                                                    {"models/playersX/c", ""},
                                                    {"models/mapobjects/d", ""}}));
    std::vector<std::string> names;
    for (const auto entry : pk3.withPrefix("models/players/"))
        names.emplace_back(pk3.name(entry));
    EXPECT_EQ(names, (std::vector<std::string>{"Models/Players/A/y", "models/players/b/x"}));
}

TEST(Pk3, ReadingIsBoundedBySize)
{
    TempDir dir;
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"big.bin", std::string(5000, 'x')}, {"empty.txt", ""}}));
    EXPECT_EQ(pk3.read(*pk3.find("big.bin"), 5000).size(), 5000u);
    EXPECT_EQ(pk3.read(*pk3.find("empty.txt"), 0), "");
    try {
        pk3.read(*pk3.find("big.bin"), 4999);
        FAIL() << "a file over the bound was read";
    } catch (const fl::Error& e) {
        EXPECT_EQ(e.operation(), "Reading the game file");
        EXPECT_NE(e.path().find("big.bin"), std::string::npos);
    }
}

TEST(Pk3, APrefixIsTheStartOfTheEntryOrAllOfAShortOne)
{
    TempDir dir;
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += std::to_string(i) + ",";
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"big.txt", big}, {"short.txt", "abc"}}));
    EXPECT_EQ(pk3.readPrefix(*pk3.find("big.txt"), 300), big.substr(0, 300));
    EXPECT_EQ(pk3.readPrefix(*pk3.find("short.txt"), 300), "abc");
    EXPECT_EQ(pk3.readPrefix(*pk3.find("short.txt"), 0), "");
}

TEST(Pk3, ArchivesTheEngineSkipsAreRefusedWithTheirPath)
{
    TempDir dir;
    const std::string good = writeZip(dir.path() + "/good.pk3", {{"a/b.txt", std::string(300, 'b')}});
    const std::string bytes = fl::test::slurp(good);
    std::string corrupt = bytes;
    // The central directory's signature, damaged.
    corrupt[corrupt.rfind(std::string("PK\x01\x02", 4)) + 1] = 'X';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.pk3", ""},
        {"truncated.pk3", bytes.substr(0, bytes.size() / 2)},
        {"text.pk3", "this is not a zip archive\n"},
        {"corrupt.pk3", corrupt},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        try {
            Pk3 pk3(path);
            ADD_FAILURE() << c.name << " was read with " << pk3.count() << " entries";
        } catch (const fl::Error& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_FALSE(e.reason().empty());
        }
    }
    EXPECT_THROW(Pk3(dir.path() + "/missing.pk3"), fl::Error);

    // An archive without entries is still an archive (only the end record): the engine loads it.
    const std::string endRecord = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    EXPECT_EQ(Pk3(dir.write("no-entries.pk3", endRecord)).count(), 0u);
}

TEST(Pk3, HoldsLessMemoryThanTheCentralDirectory)
{
    TempDir dir;
    fl::test::ZipEntries entries;
    for (int i = 0; i < 1000; ++i)
        entries.push_back({"textures/set" + std::to_string(i % 10) + "/image" + std::to_string(i) + ".tga", "x"});
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", entries));
    std::size_t names = 0;
    for (const auto& entry : entries)
        names += entry.first.size();
    // Each central-directory record is 46 bytes before its name.
    EXPECT_LT(pk3.bytesHeld(), names + 46 * entries.size());
}
