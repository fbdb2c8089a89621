/*
 * Tests how the per-user start directory is found and filled. userStartDirectory chooses the
 * folder from an XDG data home or else the home folder, findInstalledFiles finds the data folder
 * and archiver relative to the program's folder, and prepareUserStartDirectory copies the
 * installed templates into the start folder and links wzzip to the archiver. The Installation
 * fixture lays out a temporary prefix for these to run on. Repeated preparations are checked to
 * keep what the user changed.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "app/UserStartDirectory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using fl::test::slurp;
using fl::test::TempDir;

namespace {

// An installation below a temporary prefix, laid out as the install rules lay it out.
struct Installation {
    TempDir prefix;
    // Set by the constructor to the data folder and archiver paths that prepareUserStartDirectory
    // reads.
    fl::InstalledFiles files;

    Installation()
    {
        prefix.make("bin");
        files.dataFolder = prefix.make("share/fennerlode");
        prefix.write("share/fennerlode/cfgfiles/walker.cfg", "installed walker");
        prefix.write("share/fennerlode/cfgfiles/runner.cfg", "installed runner");
        // A file in a subfolder checks that templates are copied with their subfolders.
        prefix.write("share/fennerlode/cfgfiles/extra/notes.txt", "installed notes");
        prefix.write("share/fennerlode/aifiles/default_i.c", "installed bot");
        files.archiver = prefix.write("libexec/fennerlode/wzzip", "installed archiver");
    }
};

// Gives the target stored in the link, unresolved, or a marker text when path is no link; readlink
// adds no terminating zero, so n bounds the string.
std::string linkTarget(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("<not a link>") : std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

TEST(UserStartDirectory, FollowsXdgDataHomeElseHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A trailing slash is dropped, and an unset, empty or relative XDG value falls back to
    // .local/share under the home folder.
    const Case cases[] = {
        {"/data/u", "/home/u", "/data/u/fennerlode"},
        {"/data/u/", "/home/u", "/data/u/fennerlode"},
        {nullptr, "/home/u", "/home/u/.local/share/fennerlode"},
        {"", "/home/u", "/home/u/.local/share/fennerlode"},
        // XDG says to ignore a relative value.
        {"data/u", "/home/u", "/home/u/.local/share/fennerlode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fl::userStartDirectory(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)");

    // Without an absolute folder the start directory would depend on where the program starts.
    for (const char* home : {static_cast<const char*>(nullptr), "", "home/u"})
        EXPECT_THROW(fl::userStartDirectory(nullptr, home), fl::Error) << (home ? home : "(unset)");
}

TEST(UserStartDirectory, InstalledFilesAreFoundOnlyBesideAnInstalledProgram)
{
    Installation installation;
    const std::string bin = fl::joinPath(installation.prefix.path(), "bin");
    // Both relative paths are taken from prefix/bin, leading up to share and libexec.
    const auto found = fl::findInstalledFiles(bin, "../share/fennerlode", "../libexec/fennerlode/wzzip");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->dataFolder, installation.files.dataFolder);
    EXPECT_EQ(found->archiver, installation.files.archiver);

    // A build tree: the program's folder has no data folder beside it.
    TempDir build;
    const std::string src = build.make("src");
    // The build folder holds only src, so no data folder lies beside it and nothing is found.
    EXPECT_FALSE(fl::findInstalledFiles(src, "../share/fennerlode", "../libexec/fennerlode/wzzip"));
}

TEST(UserStartDirectory, FirstStartCreatesTheFolderAndSeedsIt)
{
    Installation installation;
    TempDir home;
    // With no XDG value the start folder lies below home/.local/share, none of which exists yet,
    // so preparing must create every missing level.
    const std::string start = fl::userStartDirectory(nullptr, home.path().c_str());

    fl::prepareUserStartDirectory(installation.files, start);

    EXPECT_EQ(slurp(fl::joinPath(start, "cfgfiles/walker.cfg")), "installed walker");
    EXPECT_EQ(slurp(fl::joinPath(start, "cfgfiles/runner.cfg")), "installed runner");
    EXPECT_EQ(slurp(fl::joinPath(start, "cfgfiles/extra/notes.txt")), "installed notes");
    EXPECT_EQ(slurp(fl::joinPath(start, "aifiles/default_i.c")), "installed bot");
    // wzzip is a symbolic link storing the archiver's path as given, and reading through it
    // reaches the installed content.
    EXPECT_EQ(linkTarget(fl::joinPath(start, "wzzip")), installation.files.archiver);
    EXPECT_EQ(slurp(fl::joinPath(start, "wzzip")), "installed archiver");
}

TEST(UserStartDirectory, LaterStartsKeepWhatTheUserChanged)
{
    Installation installation;
    TempDir home;
    const std::string start = fl::joinPath(home.path(), "fennerlode");
    fl::prepareUserStartDirectory(installation.files, start);

    home.write("fennerlode/cfgfiles/walker.cfg", "the user's walker");
    ::unlink(fl::joinPath(start, "cfgfiles/runner.cfg").c_str());
    home.write("fennerlode/cfgfiles/RUNNER.CFG", "the user's runner, renamed");
    home.write("fennerlode/vanto.cfg", "settings");
    // A newer installation brings a new template.
    installation.prefix.write("share/fennerlode/cfgfiles/sprinter.cfg", "installed sprinter");

    // This second run must add only templates missing under any letter case: walker.cfg keeps the
    // user's text, runner.cfg is not copied back beside RUNNER.CFG, and sprinter.cfg arrives as
    // new.
    fl::prepareUserStartDirectory(installation.files, start);

    EXPECT_EQ(slurp(fl::joinPath(start, "cfgfiles/walker.cfg")), "the user's walker");
    // The wizard finds templates ignoring letter case, so the renamed one stays the only one.
    EXPECT_EQ(fl::listFolder(fl::joinPath(start, "cfgfiles"), false),
              (std::vector<std::string>{"RUNNER.CFG", "sprinter.cfg", "walker.cfg"}));
    EXPECT_EQ(slurp(fl::joinPath(start, "cfgfiles/sprinter.cfg")), "installed sprinter");
    // vanto.cfg is no template and stays as written.
    EXPECT_EQ(slurp(fl::joinPath(start, "vanto.cfg")), "settings");
}

TEST(UserStartDirectory, TheArchiverLinkFollowsTheInstallationButAUsersOwnArchiverStays)
{
    Installation installation;
    TempDir home;
    const std::string start = home.make("fennerlode");
    const std::string link = fl::joinPath(start, "wzzip");

    // A link left by an installation that has gone since.
    ASSERT_EQ(::symlink("/nonexistent/wzzip", link.c_str()), 0);
    // A dangling wzzip link is pointed at the present archiver.
    fl::prepareUserStartDirectory(installation.files, start);
    EXPECT_EQ(linkTarget(link), installation.files.archiver);

    ::unlink(link.c_str());
    home.write("fennerlode/wzzip", "the user's archiver");
    fl::prepareUserStartDirectory(installation.files, start);
    EXPECT_EQ(slurp(link), "the user's archiver");
    // A regular file named wzzip is left in place and not turned into a link.
    EXPECT_FALSE(fl::isSymbolicLink(link));
}

TEST(UserStartDirectory, AnInstallationWithoutArchiverOrBotTemplatesStillPreparesTheFolder)
{
    TempDir prefix;
    // The archiver path leads to nothing and no aifiles folder is installed.
    const fl::InstalledFiles files{prefix.make("share/fennerlode"), fl::joinPath(prefix.path(), "libexec/wzzip")};
    prefix.write("share/fennerlode/cfgfiles/walker.cfg", "installed walker");
    TempDir home;
    const std::string start = fl::joinPath(home.path(), "fennerlode");

    fl::prepareUserStartDirectory(files, start);

    EXPECT_EQ(slurp(fl::joinPath(start, "cfgfiles/walker.cfg")), "installed walker");
    // No regular file, nor link to one, appears in the start folder, and cfgfiles is its only
    // folder.
    EXPECT_EQ(fl::listFolder(start, false), std::vector<std::string>{});
    EXPECT_EQ(fl::listFolder(start, true), std::vector<std::string>{"cfgfiles"});
}

TEST(UserStartDirectory, AFileWhereAFolderMustGoIsReported)
{
    Installation installation;
    TempDir home;
    home.write("fennerlode", "not a folder");
    // A plain file where the start folder belongs makes preparation throw.
    EXPECT_THROW(fl::prepareUserStartDirectory(installation.files, fl::joinPath(home.path(), "fennerlode")), fl::Error);
}
