#include "finish/Packaging.h"

#include "base/FileNames.h"
#include "base/Platform.h"
#include "finish/TeamColours.h"

#include <algorithm>

namespace fl {

namespace {

// The archive list names paths relative to the game folder, always with backslashes.
std::string listPath(const std::string& folder, const std::string& name)
{
    std::string path = folder + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

std::vector<std::string> zipListLines(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams)
{
    std::vector<std::string> lines;
    if (withBotFiles) {
        for (const BotFile file : kBotFiles)
            lines.push_back(listPath(kBotFolder, botFileName(state.SkinName, file)));
        // The bot's entry travels with the skin, so the archive alone lets the game add the bot.
        lines.push_back(listPath(kBotListFolder, botEntryFileName(state.SkinName)));
    }
    const std::string model = std::string(kPlayerModelsFolder) + "/" + state.ModelName;
    for (const std::size_t i : imagesInUse(state))
        lines.push_back(listPath(model, state.ImageFile[i]));
    for (const std::size_t i : partsInUse(state))
        lines.push_back(listPath(model, skinFileName(state.PartName[i], state.SkinName)));
    if (withReadme)
        lines.push_back(listPath(model, readmeFileName(state.SkinName)));
    // Any extension: the icon is packed under whatever letter case it has on disk.
    const std::string icon = iconFileName(state.SkinName);
    lines.push_back(listPath(model, icon.substr(0, icon.rfind('.')) + ".*"));
    if (withTeams) {
        for (const auto& file : teamVariantFiles(state))
            lines.push_back(listPath(model, file));
    }
    return lines;
}

std::vector<std::string> packedGamePaths(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams)
{
    std::vector<std::string> paths;
    for (std::string line : zipListLines(state, withBotFiles, withReadme, withTeams)) {
        std::replace(line.begin(), line.end(), '\\', '/');
        if (line.size() > 2 && line.compare(line.size() - 2, 2, ".*") == 0) {
            const std::string stem = line.substr(0, line.size() - 1);
            for (const char* extension : {"tga", "png", "jpg", "jpeg", "bmp", "pcx"})
                paths.push_back(stem + extension);
        } else {
            paths.push_back(std::move(line));
        }
    }
    return paths;
}

void WriteZipList(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams)
{
    writeTextFile(joinPath(state.Baseq3Path, kZipListName), zipListLines(state, withBotFiles, withReadme, withTeams));
}

std::string archiverProgram(const WizardState& state)
{
    return joinPath(state.WinzipPath, "wzzip");
}

std::vector<std::string> archiverArguments(const WizardState& state, ArchiveMode mode)
{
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

Process RunArchiver(const WizardState& state, ArchiveMode mode)
{
    // An argument vector, never a command line: blanks or option-like text in a name stay data.
    return startCapturedProcess(archiverProgram(state), archiverArguments(state, mode), state.Baseq3Path);
}

Process PackageSkin(const WizardState& state, ArchiveMode mode, bool withBotFiles, bool withReadme, bool withTeams)
{
    WriteZipList(state, withBotFiles, withReadme, withTeams);
    return RunArchiver(state, mode);
}

} // namespace fl
