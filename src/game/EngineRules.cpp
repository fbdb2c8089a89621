/*
 * Builds the engine's file names from small parts: body part names, the model, skin, icon and team
 * paths, and the extension-to-loader look-up through kImageLoaders. teamSkinFileName builds on
 * bodyPartName and teamName, and imageLoaderFor builds on extensionOf.
 */
#include "game/EngineRules.h"

namespace fl {

const char* bodyPartName(BodyPart part)
{
    switch (part) {
    case BodyPart::Lower:
        return "lower";
    case BodyPart::Upper:
        return "upper";
    case BodyPart::Head:
        // Head breaks out to the return below, which also answers any value outside the three
        // enumerators.
        break;
    }
    return "head";
}

std::string playerModelPath(std::string_view model)
{
    return std::string(kPlayerModelsFolder) + "/" + std::string(model);
}

std::string skinFileName(const std::string& partName, const std::string& skinName)
{
    return partName + "_" + skinName + ".skin";
}

std::string iconFileName(const std::string& skinName)
{
    return "icon_" + skinName + ".tga";
}

const char* teamName(Team team)
{
    return team == Team::Red ? "red" : "blue";
}

std::string teamSkinFileName(const std::string& partName, const std::string& skinName, Team team)
{
    // Head files go into the skin's folder: head, "x", Blue gives "x/head_blue.skin", while upper
    // gives "upper_x_blue.skin".
    if (partName == bodyPartName(BodyPart::Head))
        return skinName + "/head_" + teamName(team) + ".skin";
    return partName + "_" + skinName + "_" + teamName(team) + ".skin";
}

std::string teamIconFileName(const std::string& skinName, Team team)
{
    return skinName + "/icon_" + teamName(team) + ".tga";
}

std::string teamImageFileName(const std::string& imageFile, Team team)
{
    const std::size_t dot = imageFile.rfind('.');
    const std::string suffix = std::string("_") + teamName(team);
    // With no dot, or only a leading dot, the suffix is appended: "skin" gives "skin_red" and
    // ".tga" gives ".tga_red".
    if (dot == std::string::npos || dot == 0)
        return imageFile + suffix;
    return imageFile.substr(0, dot) + suffix + imageFile.substr(dot);
}

std::string_view extensionOf(std::string_view name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot in a folder name does not count: "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return name.substr(dot + 1);
}

std::optional<ImageLoader> imageLoaderFor(std::string_view name)
{
    const std::string_view extension = extensionOf(name);
    // The first entry that matches ignoring case wins; "JPG" and "jpeg" both give Jpeg.
    for (const ImageExtension& entry : kImageLoaders) {
        if (equalsIgnoringCase(extension, entry.extension))
            return entry.loader;
    }
    return std::nullopt;
}

} // namespace fl
