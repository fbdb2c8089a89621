#include "finish/Packaging.h"

#include "app/Platform.h"

namespace fl {

namespace {

constexpr const char* kZipList = "zipfilelist";

} // namespace

std::vector<std::string> zipListLines(const WizardState& state, bool withBotFiles, bool withReadme)
{
    // The list is the archiver's input, relative to Baseq3Path, always with backslashes.
    std::vector<std::string> lines;
    if (withBotFiles) {
        for (const char* suffix : {"_w.c", "_i.c", "_t.c", "_c.c"})
            lines.push_back("botfiles\\bots\\" + state.SkinName + suffix);
    }
    const std::string model = "models\\players\\" + state.ModelName + "\\";
    for (int i = 0; i < kTableSize; ++i) {
        if (state.ImageCode[i] != kFreeImageCode)
            lines.push_back(model + state.ImageFile[i]);
    }
    for (int i = 0; i < kTableSize; ++i) {
        if (!state.PartCode[i].empty())
            lines.push_back(model + state.PartName[i] + "_" + state.SkinName + ".skin");
    }
    if (withReadme)
        lines.push_back(model + "readme_" + state.SkinName + ".txt");
    lines.push_back(model + "icon_" + state.SkinName + ".*");
    return lines;
}

void WriteZipList(const WizardState& state, bool withBotFiles, bool withReadme)
{
    writeTextFile(joinPath(state.Baseq3Path, kZipList), zipListLines(state, withBotFiles, withReadme));
}

std::string archiverProgram(const WizardState& state)
{
#ifdef _WIN32
    return joinPath(state.WinzipPath, "wzzip.exe");
#else
    return joinPath(state.WinzipPath, "wzzip");
#endif
}

std::vector<std::string> archiverArguments(const WizardState& state, bool addToExisting)
{
    const std::string list = std::string("@") + kZipList;
    if (addToExisting) {
        // A name that starts with "-" would be read as options; "./" keeps it a file name.
        const std::string pak = !state.PakFile.empty() && state.PakFile.front() == '-'
                                    ? std::string(".") + kSeparator + state.PakFile
                                    : state.PakFile;
        return {"-arP", pak, list};
    }
    return {"-rP", "skin_" + state.SkinName + ".pk3", list};
}

void RunArchiver(const WizardState& state, bool addToExisting)
{
    // An argument vector, never a command line: blanks or option-like text in a name stay data.
    startProcess(archiverProgram(state), archiverArguments(state, addToExisting), state.Baseq3Path);
}

void PackageSkin(const WizardState& state, bool addToExisting, bool withBotFiles, bool withReadme)
{
    WriteZipList(state, withBotFiles, withReadme);
    RunArchiver(state, addToExisting);
}

} // namespace fl
