#include "app/StartUp.h"

#include "base/Platform.h"
#include "settings/Settings.h"
#include "wizard/WizardNames.h"

namespace fl {

void StartUp(WizardState& state, FirstScreens& screens)
{
    // Scratch homes of games tried from a wizard that was killed meanwhile; those of a game
    // still running are held and stay.
    removeUnheldScratchFolders(kTryScratchPrefix);
    state.StartPath = currentDirectory();
    state.ModelName.clear();
    state.SkinName.clear();
    if (settingsPresentAtStartUp())
        screens.showMainform();
    else
        screens.showSetup();
}

} // namespace fl
