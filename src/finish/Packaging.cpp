/*
 * Turns a WizardState into the archive list and the wzzip arguments, and reads back what an
 * existing archive holds. zipListLines is the single source of file names: WriteZipList writes
 * them into Baseq3Path, packedGamePaths expands them into game paths, and archiveOthers uses them
 * to tell the skin's own entries from the rest. PackageSkin writes the list before it starts the
 * archiver in Baseq3Path. archiveOthersQuestion and archiverFailure turn those results into text
 * for the user.
 */
#include "finish/Packaging.h"

#include "base/Platform.h"
#include "check/Check.h"
#include "finish/TeamColours.h"
#include "game/Pk3.h"
#include "wizard/WizardNames.h"

#include <algorithm>

namespace fl {

namespace {

// The archive list names paths relative to the game folder, always with backslashes.
std::string listPath(const std::string& folder, const std::string& name)
{
    // Every '/' becomes '\', inside folder and name as well: folder a/b and name c.tga give
    // a\b\c.tga.
    std::string path = folder + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

// Lines come in this order: bot files and the bot's entry, images in use, part skin files, the
// readme, the icon pattern, team files and the shader script. The with-flags only add lines; the
// images, skin files and icon pattern are always listed.
std::vector<std::string> zipListLines(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams,
                                      bool withShaders)
{
    std::vector<std::string> lines;
    if (withBotFiles) {
        for (const BotFile file : kBotFiles)
            lines.push_back(listPath(kBotFolder, botFileName(botName(state), file)));
        // The bot's entry travels with the skin, so the archive alone lets the game add the bot.
        lines.push_back(listPath(kBotListFolder, botEntryFileName(botName(state))));
    }
    const std::string model = playerModelPath(state.ModelName);
    for (const std::size_t i : imagesInUse(state))
        lines.push_back(listPath(model, state.ImageFile[i]));
    for (const std::size_t i : partsInUse(state))
        lines.push_back(listPath(model, skinFileName(state.PartName[i], state.SkinName)));
    if (withReadme)
        lines.push_back(listPath(model, readmeFileName(state.SkinName)));
    // Any extension: the icon is packed under whatever letter case it has on disk.
    const std::string icon = iconFileName(state.SkinName);
    // Everything from the last '.' onward is replaced, so icon_foo.tga gives icon_foo.*; a name
    // without a '.' keeps all of it and gets .* appended.
    lines.push_back(listPath(model, icon.substr(0, icon.rfind('.')) + ".*"));
    if (withTeams) {
        for (const auto& file : teamVariantFiles(state))
            lines.push_back(listPath(model, file));
    }
    if (withShaders)
        lines.push_back(listPath(kShaderFolder, skinShaderFileName(state.SkinName)));
    return lines;
}

std::vector<std::string> packedGamePaths(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams,
                                         bool withShaders)
{
    std::vector<std::string> paths;
    for (std::string line : zipListLines(state, withBotFiles, withReadme, withTeams, withShaders)) {
        std::replace(line.begin(), line.end(), '\\', '/');
        // The stem drops only the '*' and keeps the '.', and each kImageLoaders extension is
        // appended to it, giving one path per loader.
        if (line.size() > 2 && line.compare(line.size() - 2, 2, ".*") == 0) {
            const std::string stem = line.substr(0, line.size() - 1);
            for (const ImageExtension& image : kImageLoaders)
                paths.push_back(stem + std::string(image.extension));
        } else {
            paths.push_back(std::move(line));
        }
    }
    return paths;
}

void WriteZipList(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams, bool withShaders)
{
    writeTextFile(joinPath(state.Baseq3Path, kZipListName),
                  zipListLines(state, withBotFiles, withReadme, withTeams, withShaders));
}

std::string archiverProgram(const WizardState& state)
{
    return joinPath(state.WinzipPath, "wzzip");
}

std::vector<std::string> archiverArguments(const WizardState& state, ArchiveMode mode)
{
    // The archiver reads the file names from the list named after '@', relative to Baseq3Path,
    // where RunArchiver starts it.
    const std::string list = std::string("@") + kZipListName;
    switch (mode) {
    case ArchiveMode::ChosenPk3: {
        // A name that starts with "-" would be read as options; "./" keeps it a file name.
        const std::string pak = !state.PakFile.empty() && state.PakFile.front() == '-'
                                    ? std::string(".") + kSeparator + state.PakFile
                                    : state.PakFile;
        return {"-arP", pak, list};
    }
    case ArchiveMode::ReplaceSkinPk3:
        return {"-nrP", pk3FileName(state.SkinName), list};
    // SkinPk3, and any value not listed, takes the -rP arguments after the switch.
    case ArchiveMode::SkinPk3:
        break;
    }
    return {"-rP", pk3FileName(state.SkinName), list};
}

std::string archivePath(const WizardState& state, ArchiveMode mode)
{
    return joinPath(state.Baseq3Path, mode == ArchiveMode::ChosenPk3 ? state.PakFile : pk3FileName(state.SkinName));
}

bool skinPk3Exists(const WizardState& state)
{
    return !findFile(archivePath(state, ArchiveMode::SkinPk3)).empty();
}

ArchiveOthers archiveOthers(const WizardState& state, const std::string& pk3Path)
{
    const Pk3 pk3(pk3Path);
    // The skin's own files, whatever was chosen this time: bot, readme and team variants.
    std::vector<std::string> own = zipListLines(state, true, true, true, true);
    for (std::string& line : own)
        std::replace(line.begin(), line.end(), '\\', '/');
    // The stem keeps the icon's '.', so it matches the icon under any extension, as the list's .*
    // pattern packs it. The literal .* line in own never equals a real name.
    const std::string iconStem = playerModelPath(state.ModelName) + "/"
                                 + iconFileName(state.SkinName).substr(0, iconFileName(state.SkinName).rfind('.') + 1);
    const auto isOwn = [&](std::string_view name) {
        // A name counts as the icon when it starts with the stem, has more after it and has no
        // further folder.
        if (name.size() > iconStem.size() && compareGamePaths(name.substr(0, iconStem.size()), iconStem) == 0
            && name.find('/', iconStem.size()) == std::string_view::npos)
            return true;
        return std::any_of(own.begin(), own.end(),
                           [&](const std::string& file) { return compareGamePaths(name, file) == 0; });
    };

    ArchiveOthers others;
    for (const SkinRef& skin : skinsInPk3(pk3)) {
        // Every skin in the PK3 except this model and skin, compared ignoring case, counts as
        // another skin.
        if (!equalsIgnoringCase(skin.model, state.ModelName) || !equalsIgnoringCase(skin.skin, state.SkinName))
            others.skins.push_back(skin.model + "/" + skin.skin);
    }
    const std::string botList = std::string(kBotListFolder) + "/";
    for (std::size_t entry = 0; entry < pk3.count(); ++entry) {
        const std::string_view name = pk3.name(entry);
        // Folder entries with either separator, and the skin's own files, are not counted.
        if (name.empty() || name.back() == '/' || name.back() == '\\' || isOwn(name))
            continue;
        ++others.files;
        // A bot is a .bot file directly in the bot list folder. The size test keeps its name
        // non-empty, and the name is stored without folder or extension.
        if (name.size() > botList.size() + 4 && compareGamePaths(name.substr(0, botList.size()), botList) == 0
            && name.find('/', botList.size()) == std::string_view::npos
            && equalsIgnoringCase(name.substr(name.size() - 4), ".bot"))
            others.bots.emplace_back(name.substr(botList.size(), name.size() - botList.size() - 4));
    }
    return others;
}

Process RunArchiver(const WizardState& state, ArchiveMode mode)
{
    // An argument vector, never a command line: blanks or option-like text in a name stay data.
    return startCapturedProcess(archiverProgram(state), archiverArguments(state, mode), state.Baseq3Path);
}

Process PackageSkin(const WizardState& state, ArchiveMode mode, bool withBotFiles, bool withReadme, bool withTeams,
                    bool withShaders)
{
    // The list is written first because the archiver reads it when it starts.
    WriteZipList(state, withBotFiles, withReadme, withTeams, withShaders);
    return RunArchiver(state, mode);
}

std::string archiveOthersQuestion(const std::string& pk3Name, const ArchiveOthers& others)
{
    // With no other files there is nothing to lose, so the question lists nothing.
    if (others.files == 0)
        return pk3Name
               + " is already in the game folder and holds nothing but this skin. Replace it with a new "
                 "archive that holds only this skin, or add this skin to it?";
    std::vector<std::string> what;
    if (!others.skins.empty())
        what.push_back((others.skins.size() == 1 ? "the skin " : "the skins ") + listInWords(others.skins));
    if (!others.bots.empty())
        what.push_back((others.bots.size() == 1 ? "the bot " : "the bots ") + listInWords(others.bots));
    std::string kinds;
    for (const std::string& kind : what)
        kinds += (kinds.empty() ? ": " : ", ") + kind;
    // Three other files and one other skin give "Besides this skin it holds 3 other files: the
    // skin " followed by listInWords of that name.
    const std::string files = others.files == 1 ? "1 other file" : std::to_string(others.files) + " other files";
    return pk3Name + " is already in the game folder. Besides this skin it holds " + files + kinds
           + ".\n\nReplace makes a new archive that holds only this skin, and they are lost. Add puts this skin "
             "into the archive and keeps them.";
}

std::string archiverFailure(const Process& archiver)
{
    std::string reason = archiver.errorOutput();
    // Only line ends at the end are stripped; output made only of line ends counts as empty.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    if (!reason.empty())
        return reason;
    // A non-zero signal is reported in preference to the exit status.
    return archiver.signal() != 0 ? "the archiver was stopped by signal " + std::to_string(archiver.signal())
                                  : "the archiver ended with status " + std::to_string(archiver.exitStatus());
}

} // namespace fl
