/*
 * Builds and writes the plain-text readme that goes with a skin. The date line is formatted in the
 * user's locale from the current local time. readmeHeadingLines puts that line over the skin,
 * author and model details. readmeLines adds, when asked, a bot section quoting the bot's list
 * entry and the console command, and ends with the description. WriteReadme writes only the lines
 * it is given.
 */
#include "finish/Readme.h"

#include "base/Platform.h"
#include "game/GameFolders.h"
#include "wizard/WizardNames.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace fl {

namespace {

// The user's locale; the classic one when the environment names a locale the system lacks.
std::locale userLocale()
{
    try {
        // An empty name asks for the locale the environment sets; the constructor throws
        // runtime_error when the system has no such locale.
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct rather than returning a shared buffer.
    localtime_r(&now, &local);
    return local;
}

} // namespace

std::string readmeDateTime(const std::tm& local)
{
    std::ostringstream out;
    out.imbue(userLocale());
    out << std::put_time(&local, "%x");
    // Exact midnight is treated as a time with no time of day, so a date-only tm prints as the
    // date alone.
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0)
        out << ' ' << std::put_time(&local, "%X");
    return out.str();
}

std::string readmeDateTimeNow()
{
    return readmeDateTime(localNow());
}

std::vector<std::string> readmeHeadingLines(const WizardState& state, const std::string& dateTime)
{
    return {
        dateTime,
        "=================================================",
        "Skin:    " + state.SkinName,
        "Author:  " + state.AuthorName,
        "Email:   " + state.AuthorEmail,
        "Web:     " + state.AuthorWeb,
        "",
        "This skin was created for the " + gameTitle(state.Baseq3Path) + " " + state.ModelName + " model",
        "",
    };
}

std::vector<std::string> readmeLines(const WizardState& state, const std::string& dateTime, bool withBotSection,
                                     const std::string& description)
{
    std::vector<std::string> lines = readmeHeadingLines(state, dateTime);
    if (withBotSection) {
        // The design's layout: the entry between two paragraphs, the entry's keys padded as the
        // readmes that skin authors already ship have them. The PK3 carries the bot's entry, so a
        // player only adds the bot.
        const std::string& bot = botName(state);
        std::string gameFolderName = state.Baseq3Path;
        // Trailing slashes are trimmed first, so "/games/q3/baseq3/" gives "baseq3", and the size
        // check keeps a lone "/". With no slash, rfind gives npos, npos+1 wraps to 0, and the
        // whole name is kept.
        while (gameFolderName.size() > 1 && gameFolderName.back() == '/')
            gameFolderName.pop_back();
        gameFolderName = gameFolderName.substr(gameFolderName.rfind('/') + 1);
        lines.insert(lines.end(),
                     {
                         "",
                         "This skin is bot enabled.  The bot comes with the PK3, in its file",
                         std::string(kBotListFolder) + "/" + botEntryFileName(bot) + ", which holds this entry:",
                         "{",
                         "name        " + bot,
                         "model       " + state.ModelName + "/" + state.SkinName,
                         "aifile bots/" + botFileName(bot, BotFile::Characteristics),
                         "}",
                         "",
                         "Put the PK3 into your " + gameTitle(state.Baseq3Path) + " folder (" + gameFolderName
                             + "), start the game and",
                         "type /addbot " + bot + " in the console.  Nothing needs to be unpacked or",
                         "edited: the game reads the bot from the PK3.",
                         "",
                     });
    }
    // The description is a single element even if it holds several lines, and it comes right after
    // the bot section or the heading's closing blank line.
    lines.push_back(description);
    return lines;
}

void WriteReadme(const WizardState& state, const std::vector<std::string>& lines)
{
    writeTextFile(joinPath(modelFolder(state), readmeFileName(state.SkinName)), lines);
}

} // namespace fl
