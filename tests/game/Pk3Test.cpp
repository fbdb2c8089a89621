// One PK3's directory: the engine's name rules, and archives the engine would not load.
#include "game/Pk3.h"

#include "base/Error.h"
#include "game/GameFileSystem.h"
#include "game/Zips.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    // Matching ignores case and treats backslash as slash. A folder entry is found only with its
    // trailing slash, and a name must match whole, not as a prefix or with more after it.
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
    // Both spellings of dup.shader stay counted among the 5 entries, but find returns the later
    // one, whose content is "second".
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
    // Entries with "..", a leading slash or backslash, or a drive letter are dropped when the
    // archive is opened. Only one entry remains, and none of the dropped ones is found by its
    // name.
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
    // The prefix ends in a slash, so models/playersX/c is left out. The rest come sorted ignoring
    // case, A before b.
    for (const auto entry : pk3.withPrefix("models/players/"))
        names.emplace_back(pk3.name(entry));
    EXPECT_EQ(names, (std::vector<std::string>{"Models/Players/A/y", "models/players/b/x"}));
}

TEST(Pk3, ReadingIsBoundedBySize)
{
    TempDir dir;
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"big.bin", std::string(5000, 'x')}, {"empty.txt", ""}}));
    // The bound is inclusive: a 5000-byte entry reads with bound 5000 and throws at 4999. The
    // error names the operation and has the entry in its path.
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

// Entries are read from where the directory read at opening places them, stored or deflated, as
// the engine's reader finds them: behind the bytes before the archive too (a self-extracting
// archive), and a damaged entry is an error, not other bytes.
TEST(Pk3, ReadsEachEntryWhereTheDirectoryPlacesIt)
{
    TempDir dir;
    std::string packed;
    for (int i = 0; i < 2000; ++i)
        packed += "line " + std::to_string(i) + "\n";
    const fl::test::ZipEntries entries = {{"a/packed.txt", packed},
                                          {"a/short.bin", std::string("\x01\x7f\x00Z", 4)},
                                          {"a/empty.txt", ""},
                                          {"b/second.txt", packed.substr(0, 3000)}};
    const std::string zip = fl::test::slurp(writeZip(dir.path() + "/plain.pk3", entries));
    // The same archive is read as it is and again behind 37 bytes of '#'. Each entry must give the
    // same whole content and the same first 10 bytes; substr(0, 10) of a shorter entry is all of
    // it.
    for (const std::string& prefix : {std::string(), std::string(37, '#')}) {
        SCOPED_TRACE(prefix.size());
        const Pk3 pk3(dir.write("read.pk3", prefix + zip));
        for (const auto& [name, content] : entries) {
            const auto entry = pk3.find(name);
            ASSERT_TRUE(entry) << name;
            EXPECT_EQ(pk3.read(*entry, 1u << 20), content) << name;
            EXPECT_EQ(pk3.readPrefix(*entry, 10), content.substr(0, 10)) << name;
        }
    }

    // The short entry is stored as it is: one byte of it changed no longer matches its checksum.
    std::string damaged = zip;
    // The four stored bytes appear as they are inside the archive, so the first of them is
    // overwritten in place.
    const auto at = damaged.find(std::string("\x01\x7f\x00Z", 4));
    ASSERT_NE(at, std::string::npos);
    damaged[at] = 'x';
    const Pk3 pk3(dir.write("damaged.pk3", damaged));
    EXPECT_THROW(pk3.read(*pk3.find("a/short.bin"), 100), fl::Error);
    // Only the damaged entry fails, and the other entries of the same archive still read.
    EXPECT_EQ(pk3.read(*pk3.find("a/packed.txt"), 1u << 20), packed);
}

TEST(Pk3, APrefixIsTheStartOfTheEntryOrAllOfAShortOne)
{
    TempDir dir;
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += std::to_string(i) + ",";
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", {{"big.txt", big}, {"short.txt", "abc"}}));
    // A prefix longer than the entry gives the whole entry, and a prefix of 0 gives nothing.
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
    // Each unreadable archive must throw an Error carrying its own path and some reason, never
    // yield a Pk3 with entries.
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

    // What is no file says so, not what the zip library makes of it.
    const std::string fifo = dir.path() + "/fifo.pk3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO and a folder named .pk3 are refused each with its own reason. "Is a directory" is the
    // system's text for that error.
    for (const auto& [path, reason] :
         {std::pair{fifo, "it is not a regular file"}, std::pair{dir.make("folder.pk3"), "Is a directory"}}) {
        try {
            Pk3 pk3(path);
            ADD_FAILURE() << path << " was read";
        } catch (const fl::Error& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(e.reason(), reason);
        }
    }

    // An archive without entries is still an archive (only the end record): the engine loads it.
    const std::string endRecord = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    // The end record alone is its 4-byte signature and 18 zero bytes, 22 bytes in all, and it
    // counts zero entries.
    EXPECT_EQ(Pk3(dir.write("no-entries.pk3", endRecord)).count(), 0u);
}

TEST(Pk3, HoldsLessMemoryThanTheCentralDirectory)
{
    TempDir dir;
    fl::test::ZipEntries entries;
    for (int i = 0; i < 1000; ++i)
        entries.push_back({"textures/set" + std::to_string(i % 10) + "/image" + std::to_string(i) + ".tga", "x"});
    const Pk3 pk3(writeZip(dir.path() + "/a.pk3", entries));
    // The bound is the central directory's size for these entries: the name bytes plus 46 per
    // record, so 1000 entries give 46,000 bytes plus the names.
    std::size_t names = 0;
    for (const auto& entry : entries)
        names += entry.first.size();
    // Each central-directory record is 46 bytes before its name.
    EXPECT_LT(pk3.bytesHeld(), names + 46 * entries.size());
}

namespace {

// Writes value little-endian over width bytes. For example, 0x0102 with width 2 puts 02 then 01.
void put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads width bytes little-endian, starting from the last so each earlier byte shifts in lower.
// For example, 02 01 gives 0x0102.
std::uint64_t get(const std::string& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The archive with a zip64 end record and its locator before the end record, as an archiver
// writes them for over 65,535 entries; the end record then holds saturated fields or not.
std::string withZip64Records(const std::string& zip, bool saturated)
{
    // Takes the end record to be the last 22 bytes, with no comment after it. Its entry count,
    // directory size and directory offset sit at 10, 12 and 16.
    const std::size_t end = zip.size() - 22;
    const std::uint64_t count = get(zip, end + 10, 2);
    const std::uint64_t size = get(zip, end + 12, 4);
    const std::uint64_t offset = get(zip, end + 16, 4);
    // The 56-byte zip64 end record: 44 is its size after the first 12 bytes and 45 fills the
    // version fields. Then come the two entry counts, the directory size and the directory offset,
    // widened to 8 bytes.
    std::string record = std::string("PK\x06\x06", 4) + std::string(52, '\0');
    put(record, 4, 44, 8);
    put(record, 12, 45, 2);
    put(record, 14, 45, 2);
    put(record, 24, count, 8);
    put(record, 32, count, 8);
    put(record, 40, size, 8);
    put(record, 48, offset, 8);
    std::string locator = std::string("PK\x06\x07", 4) + std::string(16, '\0');
    // The locator gives the zip64 record's offset, which is end because the record is inserted
    // where the end record was, and one disk in all.
    put(locator, 8, end, 8);
    put(locator, 16, 1, 4);
    std::string endRecord = zip.substr(end);
    // Saturated means every end-record field is set to all ones, the values that send a zip64
    // reader to the zip64 record.
    if (saturated) {
        put(endRecord, 8, 0xFFFF, 2);
        put(endRecord, 10, 0xFFFF, 2);
        put(endRecord, 12, 0xFFFFFFFF, 4);
        put(endRecord, 16, 0xFFFFFFFF, 4);
    }
    return zip.substr(0, end) + record + locator + endRecord;
}

} // namespace

// The engine's zip reader takes the end record's 16-bit entry count and reads no zip64 record:
// it indexes the entries that count allows and no more, and of an archive with zip64 records it
// finds nothing. A model it cannot find is no model of the game.
TEST(Pk3, IndexesTheEntriesTheEnginesReaderFinds)
{
    TempDir dir;
    const std::string zip =
        fl::test::slurp(writeZip(dir.path() + "/plain.pk3", {{"models/players/a/head.md3", "a"},
                                                             {"models/players/b/head.md3", "b"},
                                                             {"models/players/hidden/head.md3", "c"}}));
    // Over 65,535 entries, a 16-bit count keeps the low bits: here 2 of the 3.
    std::string counted = zip;
    // Offsets 8 and 10 of the end record hold the entry count on this disk and in all. Both are
    // set to 2 of the 3 entries.
    put(counted, counted.size() - 22 + 8, 2, 2);
    put(counted, counted.size() - 22 + 10, 2, 2);
    {
        // Only the first two entries are indexed, so the third is not found.
        const Pk3 pk3(dir.write("counted.pk3", counted));
        EXPECT_EQ(pk3.count(), 2u);
        EXPECT_TRUE(pk3.find("models/players/b/head.md3"));
        EXPECT_FALSE(pk3.find("models/players/hidden/head.md3"));
    }
    for (const bool saturated : {true, false}) {
        SCOPED_TRACE(saturated ? "saturated end record" : "zip64 records before the end record");
        // With zip64 records, saturated or not, opening throws.
        EXPECT_THROW(Pk3(dir.write("zip64.pk3", withZip64Records(zip, saturated))), fl::Error);
    }

    const TempDir game;
    game.write("models/players/loose/head.md3", "x");
    // Each temporary ofstream is closed at the end of its statement, so both archives are complete
    // before the file system reads the folder.
    std::ofstream(game.path() + "/counted.pk3", std::ios::binary) << counted;
    std::ofstream(game.path() + "/zip64.pk3", std::ios::binary) << withZip64Records(
        fl::test::slurp(writeZip(dir.path() + "/more.pk3", {{"models/players/far/head.md3", "x"}})), false);
    std::vector<std::string> skipped;
    // The callback collects each line the file system reports while scanning the folder.
    const fl::GameFileSystem files({game.path()}, [&](const std::string& line) { skipped.push_back(line); });
    std::vector<std::string> models;
    for (const auto& model : files.playerModels())
        models.push_back(model.name);
    // The loose model and the two counted models are found. far sits in the zip64 archive, which
    // is skipped with one reported line.
    EXPECT_EQ(models, (std::vector<std::string>{"a", "b", "loose"}));
    EXPECT_EQ(skipped.size(), 1u);
}
