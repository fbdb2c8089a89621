/*
 * Turns what Create made into the text shown at its end. finishedFiles takes the archive's file
 * list, converts it to forward slashes, resolves the icon wildcard and drops repeats.
 * finishSummaryLines lists the files that were made, then those kept from before, notes on the
 * PK3, bot, team colours and effects, the checker's warnings, and how to load the skin in the
 * game.
 */
#include "finish/Summary.h"

#include "finish/Packaging.h"
#include "wizard/WizardNames.h"

#include <algorithm>

namespace fl {

namespace {

std::string sizeText(std::uint64_t bytes)
{
    // Sizes below 10 KB are shown in exact bytes. Sizes below 10 MB round to the nearest KB, e.g.
    // 15000 bytes gives 15 KB, and larger sizes round to the nearest MB; half a unit is added
    // before dividing.
    if (bytes < 10 * 1024)
        return std::to_string(bytes) + " bytes";
    if (bytes < 10 * 1024 * 1024)
        return std::to_string((bytes + 512) / 1024) + " KB";
    return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MB";
}

} // namespace

std::vector<std::string> finishedFiles(const WizardState& state, const FinishedSkin& skin)
{
    std::vector<std::string> files;
    for (std::string line : zipListLines(state, skin.withBot, skin.withReadme, skin.withTeams, skin.withShaders)) {
        // Backslashes become slashes so these names compare equal to the entries in kept, which
        // use '/'.
        std::replace(line.begin(), line.end(), '\\', '/');
        // The list names the icon with any extension; it is installed under one name.
        const std::string icon = iconFileName(state.SkinName);
        // The icon name with its extension swapped for ".*"; a line ending in that pattern is
        // rewritten to the real icon file. With no dot in the name, rfind gives npos and substr
        // keeps the whole name.
        const std::string wildcard = icon.substr(0, icon.rfind('.')) + ".*";
        if (line.size() >= wildcard.size()
            && line.compare(line.size() - wildcard.size(), wildcard.size(), wildcard) == 0)
            line = line.substr(0, line.size() - wildcard.size()) + icon;
        // The archive list names an image once for each entry that uses it; it is one file.
        if (std::find(files.begin(), files.end(), line) == files.end())
            files.push_back(line);
    }
    return files;
}

std::vector<std::string> finishSummaryLines(const WizardState& state, const FinishedSkin& skin)
{
    const std::string wearing = state.ModelName + "/" + state.SkinName;
    std::vector<std::string> lines{"The skin " + wearing + " is ready.", "", "Made in " + state.Baseq3Path + ":"};
    // Kept files are matched by exact text, so they must be in the same '/'-relative form that
    // finishedFiles produces.
    const auto isKept = [&](const std::string& file) {
        return std::find(skin.kept.begin(), skin.kept.end(), file) != skin.kept.end();
    };
    for (const auto& file : finishedFiles(state, skin)) {
        if (!isKept(file))
            lines.push_back("    " + file);
    }
    if (!skin.kept.empty()) {
        lines.push_back("Kept as they were (already there, so not made again):");
        for (const auto& file : skin.kept)
            lines.push_back("    " + file);
    }
    lines.push_back("");
    // An empty pk3 means no archive was made, so both the PK3 line and the step about installing
    // it are left out.
    if (!skin.pk3.empty())
        lines.push_back("The PK3: " + skin.pk3 + " (" + sizeText(skin.pk3Size) + ").");
    if (skin.withBot)
        lines.push_back("The bot: " + botName(state) + ", listed in " + std::string(kBotListFolder) + "/"
                        + botEntryFileName(botName(state)) + ".");
    if (skin.withTeams)
        lines.push_back("Team colours: red and blue variants of the skin and its icon.");
    // The effects line needs both a written shader script and at least one image named in it.
    if (skin.withShaders && !skin.effects.empty()) {
        std::string images;
        for (const auto& image : skin.effects)
            images += (images.empty() ? "" : ", ") + image;
        lines.push_back("The model's effects, in " + std::string(kShaderFolder) + "/"
                        + skinShaderFileName(state.SkinName) + ": " + images + ".");
    }
    if (!skin.warnings.empty()) {
        lines.push_back("");
        lines.push_back("Warnings (the game shows the skin, but maybe not as you expect):");
        for (const auto& warning : skin.warnings)
            lines.push_back("    " + warning);
    }
    lines.push_back("");
    lines.push_back("To use it:");
    if (!skin.pk3.empty()) {
        // The user's own game folder is shown when it is known; otherwise the folder the skin was
        // made in.
        const std::string folder = skin.ownGameFolder.empty() ? state.Baseq3Path : skin.ownGameFolder;
        lines.push_back("    Players put the PK3 into their game folder (here: " + folder + ").");
    }
    lines.push_back("    In the game's console: /model " + wearing);
    if (skin.withBot)
        lines.push_back("    Add the bot: /addbot " + botName(state));
    return lines;
}

} // namespace fl
