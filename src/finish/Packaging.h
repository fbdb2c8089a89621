#pragma once

#include "base/WizardState.h"

#include <string>
#include <vector>

namespace fl {

// Writes the archive list into Baseq3Path and starts the archiver there, without waiting.
void PackageSkin(const WizardState& state, bool addToExisting, bool withBotFiles, bool withReadme,
                 bool withTeams = false);

// The lines of Baseq3Path/zipfilelist, and writing it. withTeams adds the red and blue variants.
std::vector<std::string> zipListLines(const WizardState& state, bool withBotFiles, bool withReadme,
                                      bool withTeams = false);
void WriteZipList(const WizardState& state, bool withBotFiles, bool withReadme, bool withTeams = false);

// Starts WinzipPath/wzzip with the arguments for a new archive or for PakFile.
void RunArchiver(const WizardState& state, bool addToExisting);
std::string archiverProgram(const WizardState& state);
std::vector<std::string> archiverArguments(const WizardState& state, bool addToExisting);

} // namespace fl
