#include "finish/Icon.h"

#include "base/Platform.h"
#include "game/EngineRules.h"

namespace fl {

void CopyIcon(const WizardState& state, const std::string& folder, const std::string& fileName)
{
    const std::string source = joinPath(folder, fileName);
    const std::string target = iconFileName(state.SkinName);
    // Source and target lie in the same folder, and the platform layer matches names ignoring
    // letter case: a source of the icon's name is the target itself.
    if (equalsIgnoringCase(findFile(source), target))
        return;
    copyFile(source, joinPath(modelFolder(state), target));
}

} // namespace fl
