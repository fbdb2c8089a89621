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
    Error, // the game will not show the skin as it was made
    Warning, // it will, but not as the author may expect
};

struct Finding {
    Severity severity = Severity::Error;
    std::string file; // a game path, the PK3's path, or the skin as model/skin
    std::string rule; // what is wrong, in plain words
    std::string fix; // how to mend it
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

// The bot made for the skin, when there is one: its four files, its entry in scripts/<skin>.bot
// (or only in the readme), the entry's values, and the chat name.
std::vector<Finding> checkBot(const GameFileSystem& game, std::string_view model, std::string_view skin);

// The whole skin: its name, every part's .skin file against the model's surfaces, every image,
// the icon, the team variants and the bot; and one warning when its files lie loose, which a
// pure server does not let the game read.
std::vector<Finding> checkSkin(const GameFileSystem& game, std::string_view model, std::string_view skin);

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
