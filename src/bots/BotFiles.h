#pragma once

#include "base/WizardState.h"

#include <array>
#include <string>
#include <vector>

namespace fl {

// The seven characteristic values in the order the bot screen hands them over: attack skill,
// aim skill, aim accuracy, reaction time, jumper, aggression, alertness.
using BotValues = std::array<std::string, 7>;

// A slider position (0 to 10) divided by divisor, as the characteristic file writes it:
// "0.0", "0.5", "1.0", "1.5" ...
std::string FormatBotValue(int position, int divisor);

// Makes the missing ones of the four bot files of SkinName in Baseq3Path/botfiles/bots. With
// replaceValues the characteristic file (gender and skills) is written even when present. True
// when the characteristic file was written.
bool WriteBotFiles(const WizardState& state, const std::string& genderWord, const BotValues& valueTexts,
                   bool replaceValues = false);

// The 131 lines of the characteristic file.
std::vector<std::string> characteristicFileLines(const std::string& skinName, const std::string& genderWord,
                                                 const BotValues& valueTexts);

} // namespace fl
