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

std::string botFileName(const std::string& skinName, BotFile file)
{
    switch (file) {
    case BotFile::Weapons:
        return skinName + "_w.c";
    case BotFile::Items:
        return skinName + "_i.c";
    case BotFile::Chat:
        return skinName + "_t.c";
    case BotFile::Characteristics:
        break;
    }
    return skinName + "_c.c";
}

std::string botEntryFileName(const std::string& skinName)
{
    return skinName + ".bot";
}

} // namespace fl
