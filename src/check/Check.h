#pragma once

// Checks a finished skin as the game will load it. The engine fails silently in most of the ways
// a skin can be wrong (a missing icon gives the default model, a missing image an invisible part,
// a 16-bit TGA stops the level), so each rule below names what the game does and how to mend it.

#include "game/GameFileSystem.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

enum class Severity {
    Error,   // the game will not show the skin as it was made
    Warning, // it will, but not as the author may expect
};

struct Finding {
    Severity severity = Severity::Error;
    std::string file; // a game path, the PK3's path, or the skin as model/skin
    std::string rule; // what is wrong, in plain words
    std::string fix;  // how to mend it
};

bool hasErrors(const std::vector<Finding>& findings);
// "error: FILE: rule — fix" or "warning: ...".
std::string findingLine(const Finding& finding);

// The longest skin name whose models/players/<model>/upper_<skin>.skin fits the engine's 63
// characters for a path (0 when even a one-letter name does not fit).
std::size_t longestSkinName(std::string_view model);

// The skin name: characters a player's settings cannot carry, and the length for this model.
std::vector<Finding> checkSkinName(std::string_view model, std::string_view skin);

// One image at a game path as the renderer loads it: found (with its extension substitution),
// its content matching its extension, a kind and depth the engine reads, its size.
std::vector<Finding> checkImage(const GameFileSystem& game, std::string_view path);

// The skin's icon icon_<skin>.tga: a real TGA the engine reads, and its size.
std::vector<Finding> checkIcon(const GameFileSystem& game, std::string_view model, std::string_view skin);
// An icon at any game path (icon_<skin>.tga, a team icon, or a picture about to become one), by
// the same rules.
std::vector<Finding> checkIconFile(const GameFileSystem& game, const std::string& icon);

// A bot the game knows: an entry of scripts/bots.txt or of a scripts/*.bot file, loose or in a PK3.
struct GameBot {
    std::string name;   // the entry's name, as the game reads it
    std::string model;  // the model and skin it wears, as model/skin
    std::string aifile; // its characteristic file below botfiles/, as the entry names it
    std::string list;   // the game path of its bot list
    std::string pk3;    // the PK3 that holds the list; empty for a loose one
};
// Every bot the game reads, in the order it reads them (bots.txt first); lists that do not parse
// are left out, as the game leaves them.
std::vector<GameBot> gameBots(const GameFileSystem& game);

// Where a skin name is in use already for other models: the models that have a skin of the name
// (a .skin file of one of their parts, or its icon), and the bots that wear one of those skins.
// Nothing for default, red and blue, which every model has.
struct SkinNameUse {
    std::vector<std::string> models;
    std::vector<std::string> bots;
    bool empty() const { return models.empty() && bots.empty(); }
};
SkinNameUse skinNameUse(const GameFileSystem& game, std::string_view model, std::string_view skin);

// Why the bot of model/skin cannot be named bot: characters the game's commands and files cannot
// carry, a length the engine cannot find, a bot of that name in the game (its PK3s included) that
// wears something else, or another skin's bot that uses files of that name. Empty when it can.
// Without a game only the name's own rules are checked.
std::vector<Finding> checkBotName(const GameFileSystem* game, std::string_view model, std::string_view skin,
                                  std::string_view bot);

// The skin's own bot, when there is one: its four files, its entry in scripts/<bot>.bot (or only
// in the readme), the entry's values, and the chat name. The bot is named by bot; without a name
// it is the bot whose entry wears the skin, or else one of the skin's name, unless a bot of that
// name wears another skin: that bot is the other skin's, and is not judged here.
std::vector<Finding> checkBot(const GameFileSystem& game, std::string_view model, std::string_view skin,
                              std::string_view bot = {});

// The whole skin: its name, every part's .skin file against the model's surfaces, every image,
// the icon, the team variants and the bot (named as checkBot() names it); and one warning when its
// files lie loose, which a pure server does not let the game read.
std::vector<Finding> checkSkin(const GameFileSystem& game, std::string_view model, std::string_view skin,
                               std::string_view bot = {});

// A PK3's own layout: stored or deflate entries only, no zip64, '/' separators, folder entries,
// no "..". Reads the zip's central directory itself (bounded).
std::vector<Finding> checkPk3Layout(const std::string& pk3Path);
std::vector<Finding> checkPk3LayoutBytes(std::string_view bytes, const std::string& pk3Path);

// The model/skin pairs a PK3 holds: every models/players/<model>/<part>_<skin>.skin or
// icon_<skin>.tga, team variants left out.
struct SkinRef {
    std::string model;
    std::string skin;
    bool operator==(const SkinRef& other) const { return model == other.model && skin == other.skin; }
};
std::vector<SkinRef> skinsInPk3(const Pk3& pk3);

// A finished PK3 for a game, as a player who adds it to the game has it: the game's PK3s (no
// loose files, and no PK3 of the same file name, which it replaces) with the PK3 searched first;
// the PK3's layout and every skin it holds. A PK3 that holds no skin is an error finding.
std::vector<Finding> checkPk3(const std::vector<std::string>& gameFolders, const std::string& pk3Path);

} // namespace fl
