#pragma once

#include "base/Platform.h"
#include "wizard/WizardState.h"

#include <string>
#include <vector>

namespace fl {

// Which archive the skin goes into.
enum class ArchiveMode {
    SkinPk3,        // skin_<skin>.pk3 in Baseq3Path, made when missing, otherwise added to
    ReplaceSkinPk3, // a new skin_<skin>.pk3 holding only this skin, replacing an older one whole
    ChosenPk3,      // PakFile in Baseq3Path, added to
};

// Writes the archive list (withTeams: with the red and blue variants) into Baseq3Path and starts the archiver there.
// The caller waits for the returned handle; the archiver's error output is the reason when it fails. withShaders packs
// the skin's shader script (scripts/<skin>.shader) too.
Process PackageSkin(const WizardState& state, ArchiveMode mode, bool withBotFiles, bool withReadme,
                    bool withTeams = false, bool withShaders = false);

// The lines of Baseq3Path/zipfilelist, and writing it. withTeams adds the red and blue variants.
std::vector<std::string> zipListLines(const WizardState& state, bool withBotFiles, bool withReadme,
                                      bool withTeams = false, bool withShaders = false);
void WriteZipList(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams = false,
                  bool withShaders = false);
// The game paths of the files that list packs: '/' between folders, and for the icon's pattern
// each image name it can match.
std::vector<std::string> packedGamePaths(const WizardState& state, bool withBotFiles, bool withReadme,
                                         bool withTeams = false, bool withShaders = false);

// Starts WinzipPath/wzzip with the arguments for the mode.
Process RunArchiver(const WizardState& state, ArchiveMode mode);
std::string archiverProgram(const WizardState& state);
std::vector<std::string> archiverArguments(const WizardState& state, ArchiveMode mode);
// The archive the mode writes, as a path below Baseq3Path.
std::string archivePath(const WizardState& state, ArchiveMode mode);
// True when Baseq3Path holds skin_<skin>.pk3 already (in any letter case).
bool skinPk3Exists(const WizardState& state);

// What an archive holds besides the skin's own files (every file its archive list can name): the
// other skins as model/skin, the other bots by their scripts/<bot>.bot, and the count of files
// that are not the skin's.
struct ArchiveOthers {
    std::vector<std::string> skins;
    std::vector<std::string> bots;
    std::size_t files = 0;
};
// Throws fl::Error when the archive cannot be read.
ArchiveOthers archiveOthers(const WizardState& state, const std::string& pk3Path);

// The question before packing into an older archive named pk3Name that holds others besides the
// skin: what Replace would drop, and that Add keeps it.
std::string archiveOthersQuestion(const std::string& pk3Name, const ArchiveOthers& others);

// Why an archiver that has ended did not succeed: its own words (its error output, without the
// line ends after them), or else the signal or the status it ended with.
std::string archiverFailure(const Process& archiver);

} // namespace fl
