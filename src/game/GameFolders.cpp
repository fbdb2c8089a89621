#include "game/GameFolders.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fl {

namespace {

std::string installFolder(const Machine& machine, const std::string& folder, const std::string& gameFolderName)
{
    // Installation folders are absolute; below the machine's root they keep their shape.
    return joinPath(machine.root, folder.substr(folder.find_first_not_of('/')), gameFolderName);
}

std::string ownFolder(const Machine& machine, const KnownGame& game)
{
    return joinPath(machine.home, game.homeFolderName, game.gameFolderName);
}

bool isFolder(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    // Folders that do not exist yet (the user's own one) compare by their cleaned path.
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal()
           || std::filesystem::path(a + "/").lexically_normal() == std::filesystem::path(b + "/").lexically_normal();
}

// A folder that cannot be read holds none that the game could load either.
bool holdsPk3(const std::string& folder)
{
    for (const auto& entry : readFolder(folder, NameCase::Exact, Unreadable::Report).entries) {
        const std::string& name = entry.name;
        if (name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".pk3"))
            return true;
    }
    return false;
}

// The installation's game folder: the first existing one that holds PK3s, else the first
// existing one, else none.
std::string findInstallation(const Machine& machine, const KnownGame& game)
{
    std::string existing;
    for (const auto& folder : game.installFolders) {
        const std::string path = installFolder(machine, folder, game.gameFolderName);
        if (!isFolder(path))
            continue;
        if (holdsPk3(path))
            return path;
        if (existing.empty())
            existing = path;
    }
    return existing;
}

std::string trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

const std::vector<KnownGame>& knownGames()
{
    // Debian's engine packages read the data through their own folders of links to the
    // installed data; any of them is the installation.
    static const std::vector<KnownGame> games = {
        {"OpenArena",
         "baseoa",
         ".openarena",
         {"/usr/share/games/openarena", "/usr/lib/openarena", "/usr/lib/openarena-server"},
         {"/usr/games/openarena"},
         "oa_dm1"},
        {"ioquake3",
         "baseq3",
         ".q3a",
         {"/usr/share/games/quake3", "/usr/lib/ioquake3"},
         {"/usr/games/ioquake3", "/usr/games/quake3"},
         "q3dm1"},
    };
    return games;
}

Machine thisMachine()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw Error("Finding the home folder", "HOME", "the environment does not name the user's home folder");
    return {home, "/"};
}

std::vector<std::string> GameFolders::searchOrder() const
{
    std::vector<std::string> order;
    if (isFolder(own))
        order.push_back(own);
    if (!installation.empty() && isFolder(installation) && !sameFolder(installation, own))
        order.push_back(installation);
    return order;
}

GameFolders gameFoldersFor(const std::string& given, const Machine& machine)
{
    const std::string folder = trimmed(given);
    const std::filesystem::path path(folder);
    for (const auto& game : knownGames()) {
        // The user's own folder: ours, or any ".openarena/baseoa" (a home set elsewhere).
        if (sameFolder(folder, ownFolder(machine, game))
            || (path.filename() == game.gameFolderName && path.parent_path().filename() == game.homeFolderName))
            return {game.name, folder, findInstallation(machine, game)};
        for (const auto& install : game.installFolders) {
            if (sameFolder(folder, installFolder(machine, install, game.gameFolderName)))
                return {game.name, ownFolder(machine, game), folder};
        }
    }
    return {"", folder, ""};
}

std::vector<GameFolders> installedGames(const Machine& machine)
{
    std::vector<GameFolders> games;
    for (const auto& game : knownGames()) {
        GameFolders folders{game.name, ownFolder(machine, game), findInstallation(machine, game)};
        // An engine installed without the game's data is no game to paint for.
        if ((!folders.installation.empty() && holdsPk3(folders.installation)) || isFolder(folders.own))
            games.push_back(std::move(folders));
    }
    return games;
}

std::string gameTitle(const std::string& gameFolder)
{
    const std::string name = std::filesystem::path(trimmed(gameFolder)).filename().string();
    return equalsIgnoringCase(name, "baseoa") ? "OpenArena" : "Quake 3 Arena";
}

void createOwnFolder(const GameFolders& folders)
{
    if (folders.own.empty())
        throw Error("Creating the game folder", folders.own, "no folder is named");
    // Each missing folder from the top down, so that the failing one is named.
    std::vector<std::string> missing;
    for (std::string path = trimmed(folders.own); !path.empty() && path != "/" && !isFolder(path);
         path = parentFolder(path))
        missing.push_back(path);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        createFolder(*it);
}

std::string writableGameFolder(const std::string& folder, const Machine& machine)
{
    const GameFolders folders = gameFoldersFor(folder, machine);
    if (folders.game.empty() || folders.installation.empty() || !sameFolder(folder, folders.installation)
        || sameFolder(folders.own, folders.installation))
        return folder;
    createOwnFolder(folders);
    return folders.own;
}

} // namespace fl
