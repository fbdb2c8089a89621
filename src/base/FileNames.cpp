/*
 * Spells each name the wizard writes by plain concatenation of part, skin, bot or team names with
 * fixed prefixes and suffixes. The team forms add "_red" or "_blue", and the head and icon forms
 * place the file in a folder named after the skin.
 */
#include "base/FileNames.h"

namespace fl {

std::string skinFileName(const std::string& partName, const std::string& skinName)
{
    return partName + "_" + skinName + ".skin";
}

std::string readmeFileName(const std::string& skinName)
{
    return "readme_" + skinName + ".txt";
}

std::string iconFileName(const std::string& skinName)
{
    return "icon_" + skinName + ".tga";
}

std::string pk3FileName(const std::string& skinName)
{
    return "skin_" + skinName + ".pk3";
}

// Characteristics breaks out of the switch to the final return, which also serves any value
// outside the four cases.
std::string botFileName(const std::string& botName, BotFile file)
{
    switch (file) {
    case BotFile::Weapons:
        return botName + "_w.c";
    case BotFile::Items:
        return botName + "_i.c";
    case BotFile::Chat:
        return botName + "_t.c";
    case BotFile::Characteristics:
        break;
    }
    return botName + "_c.c";
}

std::string botEntryFileName(const std::string& botName)
{
    return botName + ".bot";
}

const char* teamName(Team team)
{
    return team == Team::Red ? "red" : "blue";
}

std::string teamSkinFileName(const std::string& partName, const std::string& skinName, Team team)
{
    // Only the head's team skin lies in the skin-named folder. Every other part keeps its team
    // skin beside its plain skin, for example "upper" and "red" with Blue giving
    // "upper_red_blue.skin".
    if (partName == "head")
        return skinName + "/head_" + teamName(team) + ".skin";
    return partName + "_" + skinName + "_" + teamName(team) + ".skin";
}

std::string teamIconFileName(const std::string& skinName, Team team)
{
    return skinName + "/icon_" + teamName(team) + ".tga";
}

std::string teamImageFileName(const std::string& imageFile, Team team)
{
    // The suffix goes before the last dot. "a.b.tga" with Red gives "a.b_red.tga".
    const std::size_t dot = imageFile.rfind('.');
    const std::string suffix = std::string("_") + teamName(team);
    // A name with no dot, or whose only dot is its first character, gets the suffix at its end:
    // ".tga" with Blue gives ".tga_blue".
    if (dot == std::string::npos || dot == 0)
        return imageFile + suffix;
    return imageFile.substr(0, dot) + suffix + imageFile.substr(dot);
}

} // namespace fl
