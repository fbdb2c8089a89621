/*
 * Builds the wizard's file names from a skin or bot name with fixed prefixes and suffixes. For the
 * skin "wolf", the PK3 is skin_wolf.pk3 and the readme is readme_wolf.txt.
 */
#include "wizard/WizardNames.h"

namespace fl {

std::string readmeFileName(const std::string& skinName)
{
    return "readme_" + skinName + ".txt";
}

std::string pk3FileName(const std::string& skinName)
{
    return "skin_" + skinName + ".pk3";
}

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
        // Characteristics falls through to the return after the switch, which also covers any
        // value outside the enum.
        break;
    }
    return botName + "_c.c";
}

std::string botEntryFileName(const std::string& botName)
{
    return botName + ".bot";
}

std::string skinShaderFileName(const std::string& skinName)
{
    return skinName + ".shader";
}

} // namespace fl
