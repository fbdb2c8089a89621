#pragma once

// The names of everything the wizard writes, spelled once. Every writer, the archive list, the
// icon copy and the tests take them from here, so that a name cannot drift between the file
// that is written and the file that is packed.

#include <array>
#include <string>

namespace fl {

// Folders below the game folder, with '/' (joinPath accepts it on every system we build for).
inline constexpr const char* kPlayerModelsFolder = "models/players";
inline constexpr const char* kBotFolder = "botfiles/bots";
// The game's bot lists: bots.txt and every *.bot file.
inline constexpr const char* kBotListFolder = "scripts";
// The start of the names of "Try it in the game"'s scratch home folders, in the temporary folder.
inline constexpr const char* kTryScratchPrefix = "fennerlode-try-";
// The archiver's list, in the game folder.
inline constexpr const char* kZipListName = "zipfilelist";

// The .skin file of one part of the model: <part>_<skin>.skin.
std::string skinFileName(const std::string& partName, const std::string& skinName);
// readme_<skin>.txt in the model folder.
std::string readmeFileName(const std::string& skinName);
// icon_<skin>.tga in the model folder. The extension is in small letters: the game looks for
// that name, and a loose file on a file system that tells letter case apart is found only so.
std::string iconFileName(const std::string& skinName);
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

// Team games look for other names. Bodies: <part>_<skin>_red.skin beside the others. The head
// and the icon follow the head model and are looked up in a folder named after the skin:
// <skin>/head_red.skin and <skin>/icon_red.tga. Without them the game shows the model's stock
// team skin, with no message.
enum class Team { Red, Blue };
inline constexpr std::array<Team, 2> kTeams{Team::Red, Team::Blue};
const char* teamName(Team team); // "red" or "blue"
// Relative to the model folder, with '/'.
std::string teamSkinFileName(const std::string& partName, const std::string& skinName, Team team);
std::string teamIconFileName(const std::string& skinName, Team team);
// The team version of one of the skin's images: red_head.tga gives red_head_red.tga.
std::string teamImageFileName(const std::string& imageFile, Team team);

} // namespace fl
