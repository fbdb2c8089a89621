#pragma once

// The wizard's state for one skin, its game folder a fresh folder: where most tests of the logic
// libraries start.

#include "wizard/WizardState.h"
#include "support/TempDir.h"

#include <string>

namespace fl::test {

struct WizardGame {
    TempDir dir;
    WizardState state;

    // The skin `skin` of `model` (none when empty) in the game folder dir/gameFolder.
    explicit WizardGame(const std::string& skin, const std::string& model = "walker",
                        const std::string& gameFolder = "baseq3");

    // The model's folder in the game folder, made when it is not there yet.
    std::string modelFolder() const;

private:
    std::string gameFolder_;
};

} // namespace fl::test
