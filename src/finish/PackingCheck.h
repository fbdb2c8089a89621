#pragma once

#include "wizard/WizardState.h"
#include "check/Check.h"
#include "finish/Packaging.h"

#include <optional>
#include <string>
#include <vector>

namespace fl {

class GameFileSystem;

// True when the game has one of the model's meshes (lower, upper or head .md3): without them there
// is nothing to check a skin against.
bool modelHasMeshes(const GameFileSystem& game, const std::string& model);

// What the skin about to be packed is made of: which archive takes it (none: it stays loose files)
// and which of the optional files come with it.
struct PackedSkin {
    std::optional<ArchiveMode> archive;
    bool withBot = false;
    bool withReadme = false;
    bool withTeams = false;
    bool withShaders = false; // scripts/<skin>.shader, the model's effects
};

// What the check before packing found: errors that should send the user back to mend the skin,
// and the lines for the summary (warnings, or why the skin was not checked).
struct PackingCheck {
    std::vector<Finding> errors;
    std::vector<std::string> warnings;
};

// Checks the finished skin as the game will load it. A skin about to be packed is checked as the
// players who add its PK3 will have it: the files that go into the PK3 over the game's PK3s, not
// over the author's loose files; a model the author has only loose is the exception, and the skin
// is checked over it. A check that cannot run (no game: gameError says why) holds nothing up and
// says so in a warning.
PackingCheck checkFinishedSkin(const GameFileSystem* game, const std::string& gameError, const WizardState& state,
                               const PackedSkin& skin);

} // namespace fl
