#pragma once

#include "app/WizardState.h"

#include <ctime>
#include <functional>
#include <string>

namespace fl {

// Line 1 of the readme for this local time: the user's short date and long time, the date
// alone at exactly midnight.
std::string readmeDateTime(const std::tm& local);

// Writes models/players/ModelName/readme_SkinName.txt. descriptionStep runs once, after the
// heading lines are made and before Description is read.
void WriteReadme(const WizardState& state, bool withBotSection, const std::function<void()>& descriptionStep);

} // namespace fl
