/*
 * Points the wizard's state at a game folder created inside a fresh test folder, with the model
 * and skin given.
 */
#include "support/WizardGame.h"

namespace fl::test {

WizardGame::WizardGame(const std::string& skin, const std::string& model, const std::string& gameFolder)
    : gameFolder_(gameFolder)
{
    state.Baseq3Path = dir.make(gameFolder);
    state.ModelName = model;
    state.SkinName = skin;
}

std::string WizardGame::modelFolder() const
{
    // make creates the folder only when it is missing, so each call returns the same path.
    return dir.make(gameFolder_ + "/models/players/" + state.ModelName);
}

} // namespace fl::test
