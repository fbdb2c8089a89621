#pragma once

#include "wizard/WizardState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fl {

// What Create made, for the summary shown at its end.
struct FinishedSkin {
    bool withBot = false;
    bool withReadme = false;
    bool withTeams = false;
    bool withShaders = false; // the skin's shader script was written (or is there with the same text)
    // The images given the model's effects, as the shader script names them.
    std::vector<std::string> effects;
    std::string pk3; // the archive's full path; empty when none was made
    std::uint64_t pk3Size = 0;
    std::string ownGameFolder;         // where players put PK3s: the user's own game folder
    std::vector<std::string> warnings; // the checker's, one line each
    // Files of the skin that were there already and were left as they were (an earlier bot's
    // files), relative to the game folder with '/'.
    std::vector<std::string> kept;
};

// The skin's files in the game folder, relative to it with '/': the same files the archive packs,
// each once.
std::vector<std::string> finishedFiles(const WizardState& state, const FinishedSkin& skin);

// The summary's lines: what was made (files, the PK3 with its path and size, the bot), what was
// kept as it was, the checker's warnings, and how to use the skin in the game.
std::vector<std::string> finishSummaryLines(const WizardState& state, const FinishedSkin& skin);

} // namespace fl
