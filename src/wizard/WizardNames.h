#pragma once

// The names of the wizard's own files (the readme, the PK3, the bot files, the archiver's list),
// spelled once. The names the game itself looks for (.skin files, the icon, the team variants)
// are the engine's rules, in game/EngineRules.h. Every writer, the archive list, the icon copy
// and the tests take them from these two, so that a name cannot drift between the file that is
// written and the file that is packed.

#include "game/EngineRules.h"

#include <array>
#include <string>

namespace fl {

// Folders below the game folder, with '/' (joinPath accepts it on every system we build for).
inline constexpr const char* kBotFolder = "botfiles/bots";
// The game's bot lists: bots.txt and every *.bot file.
inline constexpr const char* kBotListFolder = "scripts";
// The start of the names of "Try it in the game"'s scratch home folders, in the temporary folder.
inline constexpr const char* kTryScratchPrefix = "fennerlode-try-";
// The archiver's list, in the game folder.
inline constexpr const char* kZipListName = "zipfilelist";

// readme_<skin>.txt in the model folder.
std::string readmeFileName(const std::string& skinName);
// skin_<skin>.pk3, the new archive in the game folder.
std::string pk3FileName(const std::string& skinName);

// The four files of a bot, in the order the archive list names them.
enum class BotFile { Weapons, Items, Chat, Characteristics };
inline constexpr std::array<BotFile, 4> kBotFiles{BotFile::Weapons, BotFile::Items, BotFile::Chat,
                                                  BotFile::Characteristics};
// <bot>_w.c, <bot>_i.c, <bot>_t.c or <bot>_c.c in the bot folder, after the bot's name.
std::string botFileName(const std::string& botName, BotFile file);
// <bot>.bot in the bot list folder: the bot's entry.
std::string botEntryFileName(const std::string& botName);
// <skin>.shader in the shader folder: the model's effects carried over to the skin's images.
inline constexpr const char* kShaderFolder = "scripts";
std::string skinShaderFileName(const std::string& skinName);

} // namespace fl
