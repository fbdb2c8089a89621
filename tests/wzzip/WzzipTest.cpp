// wzzip as the wizard starts it, with its archives checked by Info-ZIP's unzip.
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

using Result = fl::test::RunResult;

// A shell script run in folder, with wzzip as $1.
Result script(const std::string& folder, const std::string& text)
{
    return fl::test::runProgram({"sh", "-c", text, "sh", WZZIP_PROGRAM}, {folder});
}

struct Game {
    TempDir dir;

    Game()
    {
        dir.write("models/players/Walker/red_head.tga", std::string(3000, 'h'));
        dir.write("models/players/Walker/icon_red.TGA", "icon");
        dir.write("models/players/Walker/photo.png", std::string(3000, 'j'));
        dir.write("models/players/Walker/head_red.skin", "h_head,models/players/walker/red_head.tga\r\n");
        dir.write("botfiles/bots/red_c.c", "skill 1 {}\r\n");
        dir.write("botfiles/bots/sub/deep.txt", "deep");
    }

    Result wzzip(const std::vector<std::string>& args, const std::string& list) const
    {
        dir.write("zipfilelist", list);
        std::vector<std::string> argv{WZZIP_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return fl::test::runProgram(argv, {dir.path()});
    }

    Result unzip(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "unzip");
        return fl::test::runProgram(args, {dir.path()});
    }
    // The entry names, in archive order.
    std::string names(const std::string& archive) const { return unzip({"-Z1", archive}).output; }
    bool intact(const std::string& archive) const { return unzip({"-tq", archive}).status == 0; }
    std::string entry(const std::string& archive, const std::string& name) const
    {
        return unzip({"-p", archive, name}).output;
    }
    std::string path(const std::string& name) const { return (fs::path(dir.path()) / name).string(); }
};

} // namespace

TEST(Wzzip, CreatesFromTheWizardsList)
{
    Game game;
    const auto result =
        game.wzzip({"-rP", "skin_red one.pk3", "@zipfilelist"}, "botfiles\\bots\\red_c.c\r\n"
                                                                "models\\players\\walker\\red_head.tga\r\n"
                                                                "\r\n"
                                                                "models\\players\\walker\\photo.png\r\n"
                                                                "models\\players\\walker\\head_red.skin\r\n"
                                                                "models\\players\\walker\\ICON_RED.*\r\n");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(game.intact("skin_red one.pk3"));
    EXPECT_EQ(game.names("skin_red one.pk3"), "botfiles/\nbotfiles/bots/\nbotfiles/bots/red_c.c\n"
                                              "models/\nmodels/players/\nmodels/players/walker/\n"
                                              "models/players/walker/red_head.tga\n"
                                              "models/players/walker/photo.png\n"
                                              "models/players/walker/head_red.skin\n"
                                              "models/players/walker/icon_red.TGA\n");
    EXPECT_EQ(game.entry("skin_red one.pk3", "models/players/walker/icon_red.TGA"), "icon");
    // Already compressed types are stored, the rest deflated.
    const std::string verbose = game.unzip({"-v", "skin_red one.pk3"}).output;
    EXPECT_NE(verbose.find("Stored     3000"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("Defl:N"), std::string::npos) << verbose;
}

TEST(Wzzip, AddsAndReplacesKeepingTheRest)
{
    Game game;
    ASSERT_EQ(
        game.wzzip({"-rP", "zzz.pk3", "@zipfilelist"}, "botfiles/bots/red_c.c\nmodels/players/Walker/icon_red.TGA\n")
            .status,
        0);
    game.dir.write("botfiles/bots/red_c.c", "changed");
    // Options apart; a name in other letter case is the same entry for the game.
    const auto result = game.wzzip({"-a", "-r", "-P", "zzz.pk3", "@zipfilelist"},
                                   "BOTFILES/bots/red_c.c\nmodels/players/walker/head_red.skin\n");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(game.intact("zzz.pk3"));
    EXPECT_EQ(game.names("zzz.pk3"), "botfiles/\nbotfiles/bots/\nBOTFILES/bots/red_c.c\nmodels/\nmodels/players/\n"
                                     "models/players/Walker/\nmodels/players/Walker/icon_red.TGA\n"
                                     "models/players/walker/head_red.skin\n");
    EXPECT_EQ(game.entry("zzz.pk3", "BOTFILES/bots/red_c.c"), "changed");
}

TEST(Wzzip, FolderTreesAndBareNames)
{
    Game game;
    EXPECT_EQ(game.wzzip({"-rP", "tree.pk3", "@zipfilelist"}, "botfiles\n").status, 0);
    EXPECT_EQ(game.names("tree.pk3"), "botfiles/\nbotfiles/bots/\nbotfiles/bots/red_c.c\nbotfiles/bots/sub/\n"
                                      "botfiles/bots/sub/deep.txt\n");
    EXPECT_TRUE(game.intact("tree.pk3"));

    // Without r a folder is skipped; without P the bare file name is stored.
    const auto result = game.wzzip({"-a", "bare.pk3", "@zipfilelist"}, "botfiles\nbotfiles/bots/red_c.c\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(game.names("bare.pk3"), "red_c.c\n");
}

TEST(Wzzip, SkipsAndReportsWhatItCannotStore)
{
    Game game;
    const auto result = game.wzzip({"-rP", "s.pk3", "@zipfilelist"},
                                   "../outside.txt\n/etc/hostname\nnothing/here.tga\nmodels/players/walker/nope.*\n"
                                   "models/players/walker/head_red.skin\n");
    EXPECT_EQ(result.status, 1);
    for (const char* reported : {"../outside.txt", "/etc/hostname", "nothing/here.tga", "nope.*"})
        EXPECT_NE(result.output.find(reported), std::string::npos) << reported << "\n" << result.output;
    EXPECT_EQ(game.names("s.pk3"), "models/\nmodels/players/\nmodels/players/walker/\n"
                                   "models/players/walker/head_red.skin\n");
}

TEST(Wzzip, UsageErrors)
{
    Game game;
    EXPECT_EQ(game.wzzip({"--help"}, "").status, 0);
    EXPECT_EQ(game.wzzip({}, "").status, 2);
    EXPECT_EQ(game.wzzip({"-rx", "a.pk3", "@zipfilelist"}, "x\n").status, 2);
    EXPECT_EQ(game.wzzip({"-an", "a.pk3", "@zipfilelist"}, "x\n").status, 2);
    EXPECT_EQ(game.wzzip({"-arP", "", "@zipfilelist"}, "x\n").status, 2);
    EXPECT_EQ(game.wzzip({"-arP", "a.pk3", "zipfilelist"}, "x\n").status, 2);
    EXPECT_EQ(game.wzzip({"-arP", "a.pk3", "@missing"}, "x\n").status, 2);
    EXPECT_FALSE(fs::exists(game.path("a.pk3")));
}

TEST(Wzzip, FailedRunLeavesTheArchiveAsItWas)
{
    Game game;
    ASSERT_EQ(game.wzzip({"-rP", "keep.pk3", "@zipfilelist"}, "botfiles/bots/red_c.c\n").status, 0);
    const std::string before = slurp(game.path("keep.pk3"));

    // Writing fails half way (file size limit): nothing changes, no temporary file stays.
    std::string noise(300000, '\0');
    std::mt19937 random(7);
    for (char& c : noise)
        c = static_cast<char>(random());
    game.dir.write("big.bin", noise);
    game.dir.write("zipfilelist", "big.bin\nmodels/players/walker/photo.png\n");
    const auto result = script(game.dir.path(), "trap '' XFSZ; ulimit -f 64; \"$1\" -arP keep.pk3 @zipfilelist");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(slurp(game.path("keep.pk3")) == before);
    for (const auto& entry : fs::directory_iterator(game.dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("keep.pk3."), std::string::npos) << entry.path();

    // A damaged archive is never overwritten by a new one.
    game.dir.write("damaged.pk3", "not a zip archive");
    EXPECT_EQ(game.wzzip({"-arP", "damaged.pk3", "@zipfilelist"}, "botfiles/bots/red_c.c\n").status, 1);
    EXPECT_EQ(slurp(game.path("damaged.pk3")), "not a zip archive");
}

namespace {

// Bytes that deflate cannot shrink.
std::string noise(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Text that deflates well.
std::string text(std::size_t lines)
{
    std::string bytes;
    for (std::size_t i = 0; i < lines; ++i)
        bytes += "line " + std::to_string(i) + " of a readme\r\n";
    return bytes;
}

// The method column of unzip -v for the entry of that name ("Stored", "Defl:N", ...).
std::string method(const std::string& verbose, const std::string& name)
{
    const auto end = verbose.find("  " + name + "\n");
    if (end == std::string::npos)
        return "<missing>";
    const auto start = verbose.rfind('\n', end) + 1;
    std::istringstream line(verbose.substr(start, end - start));
    std::string length;
    std::string how;
    line >> length >> how;
    return how;
}

} // namespace

TEST(Wzzip, StoresWhatDeflateWouldNotShrink)
{
    struct File {
        const char* name;
        std::string bytes;
        const char* method;
    };
    const std::vector<File> files = {
        {"photo.jpg", noise(100000, 1), "Stored"},   // a JPEG deflates at a fast level, still not smaller
        {"small.tga", noise(5000, 2), "Stored"},     // below libzip's own fallback too
        {"large.tga", noise(3u << 20, 3), "Stored"}, // several blocks of input
        {"readme.txt", text(20), "Defl:N"},
        {"long.skin", text(150000), "Defl:N"}, // several blocks of output
        {"empty.txt", "", "Stored"},
        {"picture.png", text(100), "Stored"}, // compressed formats are not tried
    };
    Game game;
    std::string list;
    for (const auto& file : files) {
        game.dir.write(file.name, file.bytes);
        list += std::string(file.name) + "\n";
    }
    const auto result = game.wzzip({"-rP", "mixed.pk3", "@zipfilelist"}, list);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(game.intact("mixed.pk3"));
    const std::string verbose = game.unzip({"-v", "mixed.pk3"}).output;
    for (const auto& file : files) {
        EXPECT_EQ(method(verbose, file.name), file.method) << file.name << "\n" << verbose;
        EXPECT_TRUE(game.entry("mixed.pk3", file.name) == file.bytes) << file.name;
    }
}

TEST(Wzzip, NewArchiveHoldsOnlyTheListedFilesAndReplacesTheOldWhole)
{
    Game game;
    ASSERT_EQ(game.wzzip({"-rP", "skin.pk3", "@zipfilelist"},
                         "models/players/walker/red_head.tga\nmodels/players/walker/photo.png\nbotfiles/bots/red_c.c\n")
                  .status,
              0);
    game.dir.write("models/players/Walker/red_head.tga", "new head");
    const auto fresh = game.wzzip({"-nrP", "skin.pk3", "@zipfilelist"},
                                  "models/players/walker/head_red.skin\nmodels/players/walker/red_head.tga\n");
    EXPECT_EQ(fresh.status, 0) << fresh.output;
    EXPECT_TRUE(game.intact("skin.pk3"));
    EXPECT_EQ(game.names("skin.pk3"), "models/\nmodels/players/\nmodels/players/walker/\n"
                                      "models/players/walker/head_red.skin\nmodels/players/walker/red_head.tga\n");
    EXPECT_EQ(game.entry("skin.pk3", "models/players/walker/red_head.tga"), "new head");

    // Not every file can be stored: the old archive stays whole, and no temporary file.
    const std::string before = slurp(game.path("skin.pk3"));
    const auto partial = game.wzzip({"-nrP", "skin.pk3", "@zipfilelist"}, "botfiles/bots/red_c.c\nmissing.tga\n");
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.output.find("missing.tga: nothing matches"), std::string::npos) << partial.output;
    EXPECT_NE(partial.output.find("skin.pk3: not replaced"), std::string::npos) << partial.output;
    EXPECT_TRUE(slurp(game.path("skin.pk3")) == before);
    EXPECT_EQ(game.wzzip({"-nrP", "skin.pk3", "@zipfilelist"}, "\n").status, 1);
    EXPECT_TRUE(slurp(game.path("skin.pk3")) == before);
    for (const auto& entry : fs::directory_iterator(game.dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("wzzip-"), std::string::npos) << entry.path();

    // The old archive is not read: a damaged one is replaced as well.
    game.dir.write("damaged.pk3", "not a zip archive");
    EXPECT_EQ(game.wzzip({"-nrP", "damaged.pk3", "@zipfilelist"}, "botfiles/bots/red_c.c\n").status, 0);
    EXPECT_EQ(game.names("damaged.pk3"), "botfiles/\nbotfiles/bots/\nbotfiles/bots/red_c.c\n");
}

namespace {

// Picture-like bytes: runs of a few values, which deflate shrinks but not to nothing.
std::string picture(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < size;) {
        const std::size_t run = std::min<std::size_t>(size - i, 1 + random() % 24);
        bytes.replace(i, run, run, static_cast<char>(random() % 6));
        i += run;
    }
    return bytes;
}

struct TreeFile {
    std::string name;
    std::string bytes;
    const char* method;
};

} // namespace

// Many files of every kind deflated at once: each entry still holds its own file's bytes, in the
// order of the listing, with the method its bytes call for, including files too large to be held
// whole and an update whose replaced entry comes before the new ones.
TEST(Wzzip, ParallelDeflateKeepsOrderAndBytes)
{
    std::vector<TreeFile> files;
    for (int i = 0; i < 160; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pack/%s/f%03d.tga", i < 80 ? "a" : "b", i);
        switch (i % 4) {
        case 0:
            files.push_back({name, text(static_cast<std::size_t>(5 + i * 37)), "Defl:N"});
            break;
        case 1:
            files.push_back(
                {name, noise(static_cast<std::size_t>(1000 + i * 1500), static_cast<unsigned>(i)), "Stored"});
            break;
        case 2:
            files.push_back({name, "", "Stored"});
            break;
        default:
            files.push_back(
                {name, picture(static_cast<std::size_t>(20000 + i * 9000), static_cast<unsigned>(i)), "Defl:N"});
            break;
        }
    }
    // Beyond what is held whole: deflated as a stream, or given up and stored.
    files.push_back({"pack/c/large.tga", picture(23u << 20, 5), "Defl:N"});
    files.push_back({"pack/c/noise.tga", noise(21u << 20, 6), "Stored"});
    files.push_back({"pack/c/small.tga", text(3), "Defl:N"});

    Game game;
    for (const auto& file : files)
        game.dir.write(file.name, file.bytes);
    const auto result = game.wzzip({"-rP", "all.pk3", "@zipfilelist"}, "pack\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(game.intact("all.pk3"));
    std::string names = "pack/\n";
    std::string folder;
    for (const auto& file : files) {
        const std::string parent = file.name.substr(0, file.name.rfind('/') + 1);
        if (parent != folder)
            names += parent + "\n";
        folder = parent;
        names += file.name + "\n";
    }
    EXPECT_EQ(game.names("all.pk3"), names);
    const std::string verbose = game.unzip({"-v", "all.pk3"}).output;
    for (const auto& file : files) {
        EXPECT_EQ(method(verbose, file.name), file.method) << file.name;
        EXPECT_TRUE(game.entry("all.pk3", file.name) == file.bytes) << file.name;
    }

    // An update: the replaced entries are written first, where they stand, then the new one.
    game.dir.write("pack/d/new.tga", picture(300000, 7));
    game.dir.write("pack/b/f155.tga", text(4000));
    game.dir.write("pack/a/f001.tga", picture(50000, 8));
    const auto update =
        game.wzzip({"-arP", "all.pk3", "@zipfilelist"}, "pack/d/new.tga\npack/b/f155.tga\npack/a/f001.tga\n");
    ASSERT_EQ(update.status, 0) << update.output;
    EXPECT_TRUE(game.intact("all.pk3"));
    EXPECT_EQ(game.names("all.pk3"), names + "pack/d/\npack/d/new.tga\n");
    for (const char* name :
         {"pack/d/new.tga", "pack/b/f155.tga", "pack/a/f001.tga", "pack/a/f002.tga", "pack/c/large.tga"})
        EXPECT_TRUE(game.entry("all.pk3", name) == slurp(game.path(name))) << name;
}

// The files are deflated while the archive is written, a bounded amount ahead of it: packing far
// more than the bound holds neither all the deflated data in memory nor all the files open.
TEST(Wzzip, HoldsABoundedPartOfTheFiles)
{
    Game game;
    constexpr int kFiles = 80;
    constexpr std::size_t kSize = 2u << 20;
    for (int i = 0; i < kFiles; ++i) {
        // Deflates to about half: noise between runs of zeros.
        std::string bytes = noise(kSize, static_cast<unsigned>(100 + i));
        for (std::size_t at = 0; at < kSize; at += 1024)
            bytes.replace(at, 512, 512, '\0');
        game.dir.write("big/n" + std::to_string(i) + ".tga", bytes);
    }
    game.dir.write("zipfilelist", "big\n");
    // GNU time counts the peak resident memory of wzzip alone. Freed memory goes back at once rather
    // than into the address sanitizer's quarantine, so that the figure is what the program holds.
    ASSERT_TRUE(fs::exists("/usr/bin/time")) << "missing package: time (scripts/test.sh installs it)";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const auto measured = fl::test::runProgram(
        {"/usr/bin/time", "-f", "%M", "-o", "peak", WZZIP_PROGRAM, "-rP", "big.pk3", "@zipfilelist"},
        {game.dir.path(), {std::string("ASAN_OPTIONS=quarantine_size_mb=0:") + (asan ? asan : "")}});
    ASSERT_EQ(measured.status, 0) << measured.output;
    EXPECT_TRUE(game.intact("big.pk3"));
    const auto deflated = fs::file_size(game.path("big.pk3"));
    EXPECT_LT(deflated, kFiles * kSize * 6 / 10);
    const std::size_t peakKiB = std::stoul(slurp(game.path("peak")));
    EXPECT_LT(peakKiB * 1024, deflated) << "peak " << peakKiB << " KiB";

    // Far fewer descriptors than files.
    for (int i = 0; i < 300; ++i)
        game.dir.write("many/f" + std::to_string(i) + ".txt", text(static_cast<std::size_t>(i % 7 + 1)));
    const auto few = game.wzzip({"-rP", "many.pk3", "@zipfilelist"}, "many\n");
    ASSERT_EQ(few.status, 0) << few.output;
    const auto limited = script(game.dir.path(), "ulimit -n 40 && \"$1\" -rP many2.pk3 @zipfilelist");
    EXPECT_EQ(limited.status, 0) << limited.output;
    EXPECT_TRUE(game.intact("many2.pk3"));
    EXPECT_EQ(game.names("many2.pk3"), game.names("many.pk3"));
}
