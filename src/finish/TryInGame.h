#pragma once

#include "base/WizardState.h"
#include "game/GameFolders.h"

#include <optional>
#include <string>
#include <vector>

namespace fl {

// A game on this machine that can show the skin: its client program and where it keeps its data.
struct PlayableGame {
    std::string name;      // "OpenArena"
    std::string program;   // "/usr/games/openarena"
    std::string gameFolderName; // "baseoa"
    std::string map;       // a small map of its own data
};

// The first known game whose client is installed and whose layout the skin's game folder
// belongs to (or any installed one when the folder stands alone); nothing without a client.
std::optional<PlayableGame> playableGameFor(const std::string& gameFolder, const Machine& machine);

// The client's arguments: a home folder of its own holding only the skin's PK3, the skin worn
// in third person on a small map in a window, the bot added when there is one. Nothing the
// player set up is read or changed: a broken skin cannot spoil the player's own settings.
std::vector<std::string> tryInGameArguments(const PlayableGame& game, const std::string& scratchHome,
                                            const WizardState& state, bool withBot);

// Makes the scratch home (a new temporary folder) with the PK3 in its game folder and starts the
// client there, without waiting. Returns the scratch home. Throws fl::Error.
std::string TryInGame(const PlayableGame& game, const std::string& pk3Path, const WizardState& state, bool withBot);

} // namespace fl
