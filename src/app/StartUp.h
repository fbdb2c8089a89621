#pragma once

#include "wizard/WizardState.h"

namespace fl {

// What StartUp needs of the screens: show the first one (modeless) and return.
class FirstScreens {
public:
    virtual ~FirstScreens() = default;
    virtual void showSetup() = 0;
    virtual void showMainform() = 0;
};

// Removes the scratch homes of "Try it in the game" that nothing holds any more (see
// removeUnheldScratchFolders), records the start directory, empties ModelName and SkinName, and
// shows Setup when no settings file is found, else the model selection screen.
void StartUp(WizardState& state, FirstScreens& screens);

} // namespace fl
