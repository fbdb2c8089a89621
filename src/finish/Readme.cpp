#include "finish/Readme.h"

#include "base/FileNames.h"
#include "base/Platform.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace fl {

namespace {

// The user's locale; the classic one when the environment names a locale the system lacks.
std::locale userLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

std::string readmeDateTime(const std::tm& local)
{
    std::ostringstream out;
    out.imbue(userLocale());
    out << std::put_time(&local, "%x");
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
        "This skin was created for the Q3A " + state.ModelName + " model",
        "",
    };
}

std::vector<std::string> readmeLines(const WizardState& state, const std::string& dateTime, bool withBotSection,
                                     const std::string& description)
{
    std::vector<std::string> lines = readmeHeadingLines(state, dateTime);
    if (withBotSection) {
        // Worded, spaced and spelled as the readmes that skin authors already ship (the blank
        // after "using" and the old paths included): kept as they are on purpose.
        lines.insert(lines.end(), {
            "",
            "This skin is bot enabled.  Copy the following data to the end of",
            "the file baseq3\\scripts\\bots.txt",
            "{",
            "name        " + state.SkinName,
            "model       " + state.ModelName + "/" + state.SkinName,
            "aifile bots/" + botFileName(state.SkinName, BotFile::Characteristics),
            "}",
            "",
            "If you do not have this file, you can extract it from pak0.pak using ",
            "winzip.  Once you have amended and saved the file, zip it into a new",
            "file called zzzz_bots.pk3 (with pathnames). Place this file in baseq3.",
            "",
        });
    }
    lines.push_back(description);
    return lines;
}

void WriteReadme(const WizardState& state, const std::vector<std::string>& lines)
{
    writeTextFile(joinPath(modelFolder(state), readmeFileName(state.SkinName)), lines);
}

} // namespace fl
