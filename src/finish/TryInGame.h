#pragma once

#include "game/GameFolders.h"
#include "wizard/WizardState.h"

#include <optional>
#include <string>
#include <vector>

namespace fl {

// A game on this machine that can show the skin: its client program and where it keeps its data.
struct PlayableGame {
    std::string name;           // "OpenArena"
    std::string program;        // "/usr/games/openarena"
    std::string gameFolderName; // "baseoa"
    std::string map;            // a small map of its own data
};

// The first known game whose client is installed and whose layout the skin's game folder
// belongs to (or any installed one when the folder stands alone); nothing without a client.
std::optional<PlayableGame> playableGameFor(const std::string& gameFolder, const Machine& machine);

// The client's arguments: a home folder of its own holding only the skin's PK3, the skin worn
// in third person on a small map in a window, the bot added when there is one. Nothing the
// player set up is read or changed: a broken skin cannot spoil the player's own settings.
std::vector<std::string> tryInGameArguments(const PlayableGame& game, const std::string& scratchHome,
                                            const WizardState& state, bool withBot);

// Why the client's command line cannot carry the skin's model folder name or skin name, in one
// sentence; empty when it can. The engine joins its arguments with blanks (quoting only one
// with a blank in it) and starts a new console command at every '+' outside quotes, and its
// console splits commands at ';' and line ends: such a name would run as commands of its own.
std::string tryInGameRefusal(const WizardState& state);

// Makes the scratch home (a new temporary folder, kTryScratchPrefix) with the PK3 in its game
// folder (linked, or copied when it is on another file system) and starts the client there,
// without waiting; the scratch home is removed when the client ends. Returns the scratch home.
// A name tryInGameRefusal refuses throws fl::Error with its reason, as does any failure.
std::string tryInGame(const PlayableGame& game, const std::string& pk3Path, const WizardState& state, bool withBot);

} // namespace fl
