#pragma once

#include "wizard/WizardState.h"

#include <ctime>
#include <string>
#include <vector>

namespace fl {

// Line 1 of the readme for this local time: the user's short date and long time, the date
// alone at exactly midnight.
std::string readmeDateTime(const std::tm& local);
// The same for the time of the call.
std::string readmeDateTimeNow();

// The readme's heading, lines 1 to 9: the date, the skin and its author, the game and the model.
std::vector<std::string> readmeHeadingLines(const WizardState& state, const std::string& dateTime);
// The whole readme: the heading, the bot's entry and how to add the bot when asked for, and the
// description last.
std::vector<std::string> readmeLines(const WizardState& state, const std::string& dateTime, bool withBotSection,
                                     const std::string& description);

// Writes the lines as models/players/ModelName/readme_SkinName.txt, replacing what was there.
void WriteReadme(const WizardState& state, const std::vector<std::string>& lines);

} // namespace fl
