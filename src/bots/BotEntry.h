#pragma once

#include "wizard/WizardState.h"

#include <string>
#include <vector>

namespace fl {

// The bot's entry in the game's bot list: the bot's name, the skin it wears and its characteristic
// file. The game reads scripts/bots.txt and every scripts/*.bot file, so scripts/<bot>.bot,
// packed with the skin, lets the PK3 alone bring the bot into the game. Values are quoted where
// they hold a blank: the game's parser would otherwise take only their first word.
std::vector<std::string> botEntryLines(const WizardState& state);

// Writes Baseq3Path/scripts/<bot>.bot, creating scripts when missing.
void writeBotEntry(const WizardState& state);

} // namespace fl
