#pragma once

#include "wizard/WizardState.h"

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

// What WriteBotFiles did.
struct BotFilesWritten {
    bool characteristics = false; // the characteristic file (gender and skills) was written
    // The files that were there and were left as they were, relative to the game folder with '/',
    // in the archive list's order.
    std::vector<std::string> kept;
};

// Makes the missing ones of the four files of the skin's bot (named by botName()) in
// Baseq3Path/botfiles/bots. With replaceValues the characteristic file is written even when
// present.
BotFilesWritten WriteBotFiles(const WizardState& state, const std::string& genderWord, const BotValues& valueTexts,
                              bool replaceValues = false);

// The 131 lines of the characteristic file of the bot of that name.
std::vector<std::string> characteristicFileLines(const std::string& botName, const std::string& genderWord,
                                                 const BotValues& valueTexts);

// What the bot screen hands over: the bot's name, its gender word and its seven value texts.
struct BotChoices {
    std::string name;
    std::string genderWord;
    BotValues values;
};

// Makes the skin's bot as chosen: state.BotName becomes its name, then its files (WriteBotFiles)
// and its entry (writeBotEntry) are written. A characteristic file that an earlier call made for
// the same name since the Finish screen opened (state.BotValuesWritten) takes the new values; one
// that was there before is kept. Throws fl::Error; state.BotName is set even then.
BotFilesWritten WriteBot(WizardState& state, const BotChoices& bot);

} // namespace fl
