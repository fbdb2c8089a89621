#include "app/StartUp.h"

#include "base/Platform.h"
#include "settings/Settings.h"

namespace fl {

void StartUp(WizardState& state, FirstScreens& screens)
{
    state.StartPath = currentDirectory();
    state.ModelName.clear();
    state.SkinName.clear();
    if (settingsPresentAtStartUp())
        screens.showMainform();
    else
        screens.showSetup();
}

} // namespace fl
