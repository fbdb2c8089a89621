/*
 * Derives the player-model folders by joining the shared state's game folder, fixed subfolders and
 * model name.
 */
#include "app/WizardState.h"

#include "app/Platform.h"

namespace fl {

std::string playerFolder(const WizardState& state)
{
    return joinPath(state.Baseq3Path, "models", "players");
}

std::string modelFolder(const WizardState& state)
{
    return joinPath(playerFolder(state), state.ModelName);
}

} // namespace fl
