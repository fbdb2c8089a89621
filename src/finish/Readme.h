#pragma once

#include "app/WizardState.h"

#include <functional>
#include <string>

namespace fl {

// Writes models/players/ModelName/readme_SkinName.txt. descriptionStep runs once, after the
// heading lines are made and before Description is read.
void WriteReadme(const WizardState& state, bool withBotSection, const std::function<void()>& descriptionStep);

} // namespace fl
