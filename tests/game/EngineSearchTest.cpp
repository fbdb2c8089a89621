// The search-path fixture asked of the game itself: OpenArena's dedicated server answers `which`
// and `dir` for the same names and folders, and our answers must be the same.
#include "game/GameFileSystem.h"

#include "base/Platform.h"

#include "game/SearchFixture.h"
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

using fl::test::SearchFixture;
using fl::test::TempDir;

namespace {

const std::string kServer = "/usr/games/openarena-server";
const std::string kMark = "@@@ next";

// The server's output after its start-up, cut into one part per query. The queries go through
// a script in the own folder: the command line takes only 32 commands.
std::vector<std::vector<std::string>> askServer(const TempDir& dir)
{
    std::string script;
    for (const auto& name : fl::test::fixtureNames())
        script += "which \"" + name + "\"\necho \"" + kMark + "\"\n";
    for (const auto& query : fl::test::fixtureFolders())
        script += "dir \"" + query.folder + "\" \"" + query.extension + "\"\necho \"" + kMark + "\"\n";
    dir.write("home/baseoa/queries.cfg", script);
    const std::string out = fl::test::runProgram({"timeout", "60",          kServer,
                                                  "+set",    "fs_basepath", dir.path() + "/base",
                                                  "+set",    "fs_homepath", dir.path() + "/home",
                                                  "+set",    "dedicated",   "1",
                                                  "+set",    "net_enabled", "0",
                                                  "+set",    "developer",   "0",
                                                  "+exec",   "queries.cfg", "+quit"})
                                .output;

    std::vector<std::vector<std::string>> parts(1);
    std::istringstream in(out.substr(std::min(out.size(), out.find("Common Initialization Complete"))));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line == kMark)
            parts.emplace_back();
        else
            parts.back().push_back(line);
    }
    parts.pop_back();
    return parts;
}

// The server's `which` answer, short as whereFound() gives ours.
std::string whichAnswer(const SearchFixture& f, const std::vector<std::string>& lines)
{
    for (const auto& line : lines) {
        for (const std::string said : {"\" found in \"", "\" found at \""}) {
            const auto at = line.find(said);
            if (at != std::string::npos && line.back() == '"')
                return fl::test::shortPlace(f, line.substr(at + said.size(), line.size() - at - said.size() - 1));
        }
        if (line.rfind("File not found", 0) == 0)
            return "-";
    }
    return "<no answer>";
}

// Names in lower case: the engine lower-cases PK3 names as it loads them, we keep them as stored.
std::set<std::string> folded(const std::vector<std::string>& names)
{
    std::set<std::string> result;
    for (const auto& name : names)
        result.insert(fl::foldCase(name));
    return result;
}

// The server's `dir` listing. Its loose folder lists also hold "." and "..", which we leave out.
std::set<std::string> dirAnswer(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    bool listing = false;
    for (const auto& line : lines) {
        if (listing && line != "." && line != "..")
            names.push_back(line);
        listing = listing || line == "---------------";
    }
    return folded(names);
}

} // namespace

TEST(EngineSearchPath, TheGamesServerFindsAndListsWhatWeDo)
{
    if (!std::filesystem::exists(kServer))
        GTEST_SKIP() << "OpenArena's dedicated server is not installed (apt-get install openarena-server)";
    TempDir dir;
    // With the archives the engine skips: it must skip the same.
    const SearchFixture f = fl::test::makeSearchFixture(dir, true);
    const fl::GameFileSystem game(f.folders(), [](const std::string&) {});

    const auto parts = askServer(dir);
    const auto& names = fl::test::fixtureNames();
    const auto& folders = fl::test::fixtureFolders();
    ASSERT_EQ(parts.size(), names.size() + folders.size()) << "the server did not answer every query";
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fl::test::whereFound(game, f, names[i]), whichAnswer(f, parts[i])) << "which " << names[i];
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto ours = game.listFiles(folders[i].folder, folders[i].extension);
        ASSERT_EQ(ours.size(), folded(ours).size()) << "a name listed twice";
        EXPECT_EQ(folded(ours), dirAnswer(parts[names.size() + i]))
            << "dir " << folders[i].folder << " " << folders[i].extension;
    }
}
