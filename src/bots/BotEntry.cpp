/*
 * Builds the bot's four-line entry for the game's bot list and writes it as a file of its own in
 * the game folder's bot list folder.
 */
#include "bots/BotEntry.h"

#include "base/Platform.h"
#include "wizard/WizardNames.h"

namespace fl {

namespace {

// A value as the game's parser reads it back whole.
std::string entryValue(const std::string& value)
{
    // Empty values, values that hold a comment opener, and values with a blank, a control byte or
    // a double quote are wrapped in quotes; the rest are written bare.
    bool plain = !value.empty() && value.find("//") == std::string::npos && value.find("/*") == std::string::npos;
    for (const char c : value)
        plain = plain && static_cast<unsigned char>(c) > ' ' && c != '"';
    return plain ? value : "\"" + value + "\"";
}

std::string entryLine(const std::string& key, const std::string& value)
{
    std::string line = "\t" + key;
    // Pads the tab and the key to 12 characters so that the values line up; a key longer than 11
    // characters would be cut.
    line.resize(12, ' ');
    return line + entryValue(value);
}

} // namespace

std::vector<std::string> botEntryLines(const WizardState& state)
{
    return {
        "{",
        entryLine("name", botName(state)),
        entryLine("model", state.ModelName + "/" + state.SkinName),
        entryLine("aifile", "bots/" + botFileName(botName(state), BotFile::Characteristics)),
        "}",
    };
}

void writeBotEntry(const WizardState& state)
{
    const std::string scripts = joinPath(state.Baseq3Path, kBotListFolder);
    if (findFolder(scripts).empty())
        createFolder(scripts);
    writeTextFile(joinPath(scripts, botEntryFileName(botName(state))), botEntryLines(state));
}

} // namespace fl
