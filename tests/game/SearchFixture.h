#pragma once

// A game with an installation folder and the user's own folder, laid out so that each rule of
// the engine's search path decides some name: loose beats PK3, later PK3 beats earlier (in the
// engine's name order), the own folder beats the installation, *.pk3dir folders take their
// place among the PK3s, case counts for loose files only. The unit tests state the answers;
// the engine test asks the game's own server the same questions.

#include "game/GameFileSystem.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace fl::test {

struct SearchFixture {
    std::string installation; // <root>/base/baseoa
    std::string own;          // <root>/home/baseoa
    // Names of the archives the engine skips, written only when asked for.
    std::vector<std::string> badArchives;

    std::vector<std::string> folders() const { return {own, installation}; }
};

// Writes the fixture below dir; with badArchives, also a broken, an empty, a truncated and a
// text "PK3" in the installation folder.
SearchFixture makeSearchFixture(const TempDir& dir, bool badArchives);

// The names asked for with `which`, and the folders and extensions asked for with `dir`.
const std::vector<std::string>& fixtureNames();
struct DirQuery {
    std::string folder;
    std::string extension;
};
const std::vector<DirQuery>& fixtureFolders();

// Where a place is, short: "own" or "installation" for their loose files, else the name of the
// PK3 or *.pk3dir folder.
std::string shortPlace(const SearchFixture& f, const std::string& place);
// Where the file system finds name, short as above; "-" for nowhere.
std::string whereFound(const GameFileSystem& game, const SearchFixture& f, const std::string& name);

} // namespace fl::test
