#pragma once

// Where the games the wizard knows keep their folders. An installed game reads the user's own
// game folder (where the wizard writes) over the installation's folder (read-only, often owned
// by the system); a game folder outside the known layouts (a Windows or Steam style install that
// holds its own PK3s) stands alone.

#include <string>
#include <vector>

namespace fl {

// A layout the wizard knows: the user's own folder and the installation folders the game's
// packages use, most usual first.
struct KnownGame {
    std::string name;                        // shown to the user
    std::string gameFolderName;              // "baseoa"
    std::string homeFolderName;              // below the user's home: ".openarena"
    std::vector<std::string> installFolders; // absolute, without the game folder name
    std::vector<std::string> programs;       // the game's client, where its packages install it
    std::string smallMap;                    // a map of the game's own data that loads quickly
};
const std::vector<KnownGame>& knownGames();

// The places this machine has: the user's home folder and the folder below which installation
// folders are found ("/"; tests use a temporary one).
struct Machine {
    std::string home;
    std::string root = "/";
};
// From the environment. Throws fl::Error when the home folder is not known.
Machine thisMachine();

// The folders of one game, in the engine's order of precedence.
struct GameFolders {
    std::string game;         // the known game's name; empty for a folder that stands alone
    std::string own;          // the user's own game folder, first in precedence; it may not exist yet
    std::string installation; // the installation's game folder, or empty

    // own and installation, those that exist, highest precedence first.
    std::vector<std::string> searchOrder() const;
    bool operator==(const GameFolders& other) const
    {
        return game == other.game && own == other.own && installation == other.installation;
    }
};

// The layout that folder belongs to, with its other folder: given the user's own folder, the
// installation's, and the other way round. A folder outside the known layouts stands alone.
GameFolders gameFoldersFor(const std::string& folder, const Machine& machine);

// Every known game whose installation holds PK3s or whose own folder exists, in knownGames() order.
std::vector<GameFolders> installedGames(const Machine& machine);

// The game that reads a game folder, by the folder's name as the games name it: "OpenArena" for
// baseoa, "Quake 3 Arena" for baseq3 and any other.
std::string gameTitle(const std::string& gameFolder);

// Creates the user's own game folder (and the folders above it), as the game does on its first
// start, so that the wizard can work on a game that was installed but never started. Nothing
// happens when it exists. Throws fl::Error.
void createOwnFolder(const GameFolders& folders);

// The game folder the wizard writes a skin into when folder was chosen: for the installation's
// folder of a known layout (the system's, never written) the user's own folder, which the game
// reads over it, made when missing (see createOwnFolder()); otherwise folder itself. Throws
// fl::Error.
std::string writableGameFolder(const std::string& folder, const Machine& machine);

} // namespace fl
