// The archiver class driven directly, without the program: what a list line adds, in which order,
// and what it reports.
#include "Archiver.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using fl::test::TempDir;

namespace {

// The archive opened as wzzip opens it, the lines added, and the entries in archive order; the
// archive itself is not written.
struct Added {
    std::vector<std::string> entries;
    std::string errors;
    bool problems = false;
};

Added addLines(const TempDir& dir, const wzzip::Options& options, const std::vector<std::string>& lines)
{
    wzzip::Archive archive(dir.path() + "/" + options.archive);
    wzzip::Deflater deflater(archive.folder());
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = archive.open(&error, options.fresh);
    zip_error_fini(&error);
    EXPECT_NE(zip, nullptr);
    Added run;
    if (!zip)
        return run;
    std::ostringstream errors;
    wzzip::Failure failure;
    wzzip::Archiver archiver(options, zip, archive, deflater, failure, errors);
    for (const auto& line : lines)
        archiver.addListEntry(line);
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        run.entries.push_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
    run.errors = errors.str();
    run.problems = archiver.problems();
    zip_discard(zip);
    return run;
}

wzzip::Options withPaths(bool recurse)
{
    wzzip::Options options;
    options.paths = true;
    options.recurse = recurse;
    options.archive = "x.pk3";
    return options;
}

} // namespace

TEST(Archiver, WildcardsMatchIgnoringCaseAndTreesComeInNameOrder)
{
    TempDir dir(true); // list lines are relative to the current directory
    dir.write("models/players/Walker/Head.TGA", "h");
    dir.write("models/players/Walker/b.tga", "b");
    dir.write("models/players/Walker/skin.skin", "s");
    dir.write("models/players/Walker/more.tga/deep.txt", "d");

    // Without r, a folder that matches is passed over; with it, its tree is taken.
    const Added flat = addLines(dir, withPaths(false), {"models/players/walker/*.tga", "missing/*.tga"});
    EXPECT_EQ(flat.entries,
              (std::vector<std::string>{"models/", "models/players/", "models/players/walker/",
                                        "models/players/walker/Head.TGA", "models/players/walker/b.tga"}));
    EXPECT_EQ(flat.errors, "wzzip: missing/*.tga: nothing matches\n");
    EXPECT_TRUE(flat.problems);

    const Added tree = addLines(dir, withPaths(true), {"models"});
    EXPECT_EQ(tree.entries,
              (std::vector<std::string>{"models/", "models/players/", "models/players/Walker/",
                                        "models/players/Walker/Head.TGA", "models/players/Walker/b.tga",
                                        "models/players/Walker/more.tga/", "models/players/Walker/more.tga/deep.txt",
                                        "models/players/Walker/skin.skin"}));
    EXPECT_EQ(tree.errors, "");
    EXPECT_FALSE(tree.problems);
}

TEST(Archiver, AnUnreadableFolderIsReportedAndTheRestTaken)
{
    TempDir dir;
    dir.write("t/a/x", "1");
    dir.write("t/b/y", "2");
    dir.write("t/c/z", "3");
    fl::test::reachableForAll(dir.path());
    ::chmod((dir.path() + "/t/b").c_str(), 0);
    // As an ordinary user: root reads any folder.
    const std::string result = fl::test::runUnprivileged([&] {
        fl::setCurrentDirectory(dir.path());
        const Added run = addLines(dir, withPaths(true), {"t"});
        std::string text = run.errors;
        for (const auto& entry : run.entries)
            text += entry + "\n";
        return text;
    });
    ::chmod((dir.path() + "/t/b").c_str(), 0755);
    EXPECT_EQ(result, "wzzip: t/b: the folder cannot be read: " + fl::systemReason(EACCES)
                          + "\nt/\nt/a/\nt/a/x\nt/c/\nt/c/z\n");
}
