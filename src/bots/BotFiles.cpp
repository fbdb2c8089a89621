/*
 * Writes a bot's AI files into the game folder's botfiles/bots. The item, weapon and chat files
 * are copied from templates when missing, and a characteristics file is built from the wizard's
 * value texts. WriteBot ties this to the wizard state: it decides whether an existing
 * characteristics file may be replaced, and then writes the bot list entry. The characteristics
 * file holds three skill blocks, 1, 4 and 5, that share the same value texts and fixed settings.
 */
#include "bots/BotFiles.h"

#include "base/Platform.h"
#include "bots/BotEntry.h"
#include "wizard/WizardNames.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace fl {

namespace {

// Body lines of one skill block, key padded so that every value starts in column 45.
std::string keyLine(const std::string& key, const std::string& value)
{
    std::string line = "  " + key;
    // Resizing to 44 puts every value in column 45; with the indent, the keys here reach at most
    // 35 characters, so none is cut.
    line.resize(44, ' ');
    return line + value;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

void appendBlock(std::vector<std::string>& lines, int skill, const std::string& botName, const std::string& genderWord,
                 const BotValues& v)
{
    lines.push_back("skill " + std::to_string(skill));
    lines.push_back("{");
    lines.push_back(keyLine("CHARACTERISTIC_NAME", quoted(botName)));
    lines.push_back(keyLine("CHARACTERISTIC_GENDER", quoted(genderWord) + (skill == 1 ? " " : "")));
    // v holds seven texts in this order: attack skill, aim skill, aim accuracy, reaction time,
    // jumper, aggression and alertness. Every other characteristic is the same in each block.
    lines.push_back(keyLine("CHARACTERISTIC_ATTACK_SKILL", v[0]));
    lines.push_back(keyLine("CHARACTERISTIC_WEAPONWEIGHTS", quoted("bots/" + botName + "_w.c")));
    lines.push_back(keyLine("CHARACTERISTIC_AIM_SKILL", v[1]));
    lines.push_back(keyLine("CHARACTERISTIC_AIM_ACCURACY", v[2]));
    lines.push_back(keyLine("CHARACTERISTIC_VIEW_FACTOR", "0.25"));
    lines.push_back(keyLine("CHARACTERISTIC_VIEW_MAXCHANGE", "180"));
    lines.push_back(keyLine("CHARACTERISTIC_REACTIONTIME", v[3]));
    lines.push_back("");
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_FILE", quoted("bots/" + botName + "_t.c")));
    // The chat name is the bot name with its ASCII letters folded to lower case.
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_NAME", quoted(foldCase(botName))));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_CPM", "400"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_INSULT", "0.375"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_MISC", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_STARTENDLEVEL", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_ENTEREXITGAME", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_KILL", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_DEATH", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_ENEMYSUICIDE", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_HITTALKING", "0.15"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_HITNODEATH", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_HITNOKILL", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_RANDOM", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CHAT_REPLY", "0.3"));
    lines.push_back("");
    lines.push_back(keyLine("CHARACTERISTIC_CROUCHER", "0.2"));
    lines.push_back(keyLine("CHARACTERISTIC_JUMPER", v[4]));
    lines.push_back(keyLine("CHARACTERISTIC_WEAPONJUMPING", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_GRAPPLE_USER", "0.5"));
    lines.push_back(skill == 4 ? "  " : "");
    lines.push_back(keyLine("CHARACTERISTIC_ITEMWEIGHTS", quoted("bots/" + botName + "_i.c")));
    lines.push_back(keyLine("CHARACTERISTIC_AGGRESSION", v[5]));
    lines.push_back(keyLine("CHARACTERISTIC_SELFPRESERVATION", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_VENGEFULNESS", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_CAMPER", "0.5"));
    lines.push_back("");
    lines.push_back(keyLine("CHARACTERISTIC_EASY_FRAGGER", "0.5"));
    lines.push_back(keyLine("CHARACTERISTIC_ALERTNESS", v[6]));
    lines.push_back("}");
    // A blank line separates the blocks; none follows the last one, skill 5.
    if (skill != 5)
        lines.push_back("");
}

} // namespace

std::string FormatBotValue(int position, int divisor)
{
    // Examples: 3/4 gives "0.75"; 8/4 prints "2" and becomes "2.0"; 10/1 stays "10", because only
    // one-character results get ".0".
    const double quotient = static_cast<double>(position) / divisor;
    // The classic locale: the game reads "." whatever the user's regional settings.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(15) << quotient;
    std::string text = out.str();
    // With 15 significant digits, 1/100000 prints as "1e-05". The fixed form gives
    // "0.00001000000000000000", which is trimmed to "0.00001".
    if (text.find('e') != std::string::npos) {
        // No exponent: tiny quotients are written out in full, trailing zeros dropped.
        out.str("");
        out << std::fixed << std::setprecision(20) << quotient;
        text = out.str();
        text.erase(text.find_last_not_of('0') + 1);
    }
    if (text.size() == 1)
        text += ".0";
    return text;
}

std::vector<std::string> characteristicFileLines(const std::string& botName, const std::string& genderWord,
                                                 const BotValues& valueTexts)
{
    // The heading line marks the file as ours, in the form bot authors have always found it.
    std::vector<std::string> lines{"// A bot file created by fennerlode //", "#include \"chars.h\"", ""};
    for (const int skill : {1, 4, 5})
        appendBlock(lines, skill, botName, genderWord, valueTexts);
    return lines;
}

BotFilesWritten WriteBotFiles(const WizardState& state, const std::string& genderWord, const BotValues& valueTexts,
                              bool replaceValues)
{
    const std::string botfiles = joinPath(state.Baseq3Path, "botfiles");
    const std::string botFolder = joinPath(botfiles, "bots");
    if (findFolder(botFolder).empty()) {
        if (findFolder(botfiles).empty())
            createFolder(botfiles);
        createFolder(botFolder);
    }

    // Present only under exactly this name: a name in other letter case is made anew.
    const std::string& bot = botName(state);
    // A file counts as missing unless findFile yields exactly the expected name, so a file found
    // only in a different letter case is made anew.
    const auto missing = [&](BotFile file) {
        const std::string name = botFileName(bot, file);
        return findFile(joinPath(botFolder, name)) != name;
    };
    BotFilesWritten written;
    for (const BotFile file : kBotFiles) {
        if (!missing(file) && (file != BotFile::Characteristics || !replaceValues))
            written.kept.push_back(std::string(kBotFolder) + "/" + botFileName(bot, file));
    }
    const std::string templates = joinPath(state.StartPath, "aifiles");

    // Templates come from StartPath/aifiles; each missing file is copied under the bot's own name.
    if (missing(BotFile::Items))
        copyFile(joinPath(templates, "default_i.c"), joinPath(botFolder, botFileName(bot, BotFile::Items)));
    if (missing(BotFile::Weapons))
        copyFile(joinPath(templates, "default_w.c"), joinPath(botFolder, botFileName(bot, BotFile::Weapons)));
    if (missing(BotFile::Chat)) {
        const std::string chatmain = joinPath(botFolder, "chatmain");
        const std::string chathead = joinPath(botFolder, "chathead");
        // The chat file is the chathead line naming the bot followed by the template's bytes.
        // chatmain and chathead are written into the bot folder along the way and left there.
        copyFile(joinPath(templates, "default_t.c"), chatmain);
        writeTextFile(chathead, {"chat \"" + bot + "\""});
        // An empty template leaves the chat line alone in the file.
        writeBytes(joinPath(botFolder, botFileName(bot, BotFile::Chat)), readBytes(chathead) + readBytes(chatmain));
    }
    // An existing characteristics file is kept unless replaceValues is set; otherwise the file is
    // written and reported through characteristics.
    if (!replaceValues && !missing(BotFile::Characteristics))
        return written;
    writeTextFile(joinPath(botFolder, botFileName(bot, BotFile::Characteristics)),
                  characteristicFileLines(bot, genderWord, valueTexts));
    written.characteristics = true;
    return written;
}

BotFilesWritten WriteBot(WizardState& state, const BotChoices& bot)
{
    // The files of another name are not those written before.
    if (bot.name != botName(state))
        state.BotValuesWritten = false;
    state.BotName = bot.name;
    const BotFilesWritten written = WriteBotFiles(state, bot.genderWord, bot.values, state.BotValuesWritten);
    // Once the file has been written, later calls for this bot replace it.
    if (written.characteristics)
        state.BotValuesWritten = true;
    // The bot list entry is rewritten on every call, whether or not any bot file changed.
    writeBotEntry(state);
    return written;
}

} // namespace fl
