/*
 * Builds a game tree on disk with an installation folder and an own folder, laid out so that
 * different names resolve to different archives, *.pk3dir folders or loose folders, and turns a
 * lookup's result into a short label for tests to compare. makeSearchFixture writes the archives
 * and loose files. whereFound asks a GameFileSystem for a name and passes either the archive path
 * or the loose file's folder to shortPlace. fixtureNames and fixtureFolders hold the fixed
 * queries, built once on first call.
 */
#include "game/SearchFixture.h"

#include "game/Zips.h"

namespace fl::test {

SearchFixture makeSearchFixture(const TempDir& dir, bool badArchives)
{
    SearchFixture f;
    f.installation = dir.make("base/baseoa");
    f.own = dir.make("home/baseoa");
    const std::string& base = f.installation;

    // The server needs a configuration to start.
    dir.write("base/baseoa/default.cfg", "// fixture\n");
    // pak0 holds every a/ name, so any name that also appears elsewhere shows which source won.
    // Folder entries are written for some trees but not for ghost, so both archive layouts are
    // present.
    writeZip(base + "/pak0.pk3", {{"a/", ""},
                                  {"a/one.txt", "pak0"},
                                  {"a/two.txt", "pak0"},
                                  {"a/three.txt", "pak0"},
                                  {"a/four.txt", "pak0"},
                                  {"a/five.txt", "pak0"},
                                  {"a/sort.txt", "pak0"},
                                  {"a/Upper.TXT", "pak0"},
                                  {"dots/x..y.txt", "pak0"},
                                  {"a/sub/", ""},
                                  {"a/sub/deep.txt", "pak0"},
                                  {"a/sub/deeper/", ""},
                                  {"a/sub/deeper/deepest.txt", "pak0"},
                                  {"models/", ""},
                                  {"models/players/", ""},
                                  {"models/players/sarge/", ""},
                                  {"models/players/sarge/head.md3", "pak0"},
                                  // A model whose archive has no folder entries.
                                  {"models/players/ghost/head.md3", "pak0"}});
    // pak1 sorts after pak0 and repeats a/two.txt. Its LooseModel folder differs only in case from
    // the loose loosemodel folder in the installation.
    writeZip(base + "/pak1.pk3", {{"a/two.txt", "pak1"}, {"models/players/LooseModel/icon_x.tga", "pak1"}});
    // The engine sorts with letters folded to upper case: "PAKZ" before "PAK_X".
    writeZip(base + "/pakz.pk3", {{"a/sort.txt", "pakz"}});
    writeZip(base + "/pak_x.pk3", {{"a/sort.txt", "pak_x"}});
    // The *.pk3dir folder repeats a/five.txt from pak0, so the answer for that name depends on
    // where the folder ranks among the archives.
    dir.write("base/baseoa/pak2.pk3dir/a/five.txt", "pak2.pk3dir");
    dir.write("base/baseoa/a/three.txt", "installation");
    dir.write("base/baseoa/a/four.txt", "installation");
    dir.write("base/baseoa/a/Loose.txt", "installation");
    dir.write("base/baseoa/models/players/loosemodel/head.md3", "installation");

    // The own folder repeats a/four.txt in an archive and a/one.txt as a loose file, both also
    // present in the installation.
    writeZip(f.own + "/zz.pk3", {{"a/four.txt", "own zz"}});
    dir.write("home/baseoa/a/one.txt", "own");
    dir.write("home/baseoa/models/players/ownmodel/head.md3", "own");

    if (badArchives) {
        // The truncated archive is the valid pak1 minus its last 30 bytes.
        const std::string good = slurp(base + "/pak1.pk3");
        f.badArchives = {
            dir.write("base/baseoa/pak3-text.pk3", "not a zip\n"),
            dir.write("base/baseoa/pak4-empty.pk3", ""),
            dir.write("base/baseoa/pak5-cut.pk3", good.substr(0, good.size() - 30)),
            dir.write("home/baseoa/zzz-garbage.pk3", std::string(4096, '\x50')),
        };
    }
    return f;
}

std::string shortPlace(const SearchFixture& f, const std::string& place)
{
    if (place == f.own)
        return "own";
    if (place == f.installation)
        return "installation";
    // Any other place is named by its last path component, e.g. "<root>/base/baseoa/pak1.pk3"
    // gives "pak1.pk3".
    return place.substr(place.rfind('/') + 1);
}

std::string whereFound(const GameFileSystem& game, const SearchFixture& f, const std::string& name)
{
    const auto file = game.find(name);
    if (!file)
        return "-";
    if (file->inPk3())
        return shortPlace(f, file->pk3);
    // Cuts file->name and its leading '/' off the loose path: "<root>/home/baseoa/a/one.txt" minus
    // 9 + 1 characters gives "<root>/home/baseoa".
    return shortPlace(f, file->looseFile.substr(0, file->looseFile.size() - file->name.size() - 1));
}

const std::vector<std::string>& fixtureNames()
{
    // Pairs such as a/upper.txt and A/UPPER.txt, or loosemodel and LooseModel, ask for one name in
    // two cases; a/none.txt exists nowhere.
    static const std::vector<std::string> names = {
        "a/one.txt",
        "a/two.txt",
        "a/three.txt",
        "a/four.txt",
        "a/five.txt",
        "a/sort.txt",
        "a/upper.txt",
        "A/UPPER.txt",
        "a/Loose.txt",
        "a/loose.txt",
        "dots/x..y.txt",
        "a/none.txt",
        "a/sub/deeper/deepest.txt",
        "models/players/sarge/head.md3",
        "MODELS/players/ghost/HEAD.md3",
        "models/players/loosemodel/head.md3",
        "models/players/LooseModel/head.md3",
        "models/players/loosemodel/icon_x.tga",
    };
    return names;
}

const std::vector<DirQuery>& fixtureFolders()
{
    // The queries vary the folder's case, a trailing '/', and the extension, including "/" and an
    // empty one.
    static const std::vector<DirQuery> folders = {
        {"a", ""}, {"a", ".txt"}, {"a", "/"}, {"A", ".TXT"}, {"a/", ".txt"}, {"models/players", "/"}, {"a/sub", ""},
    };
    return folders;
}

} // namespace fl::test
