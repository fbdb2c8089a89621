#include "finish/Readme.h"

#include "app/Platform.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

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

void WriteReadme(const WizardState& state, bool withBotSection, const std::function<void()>& descriptionStep)
{
    const std::string path = joinPath(modelFolder(state), "readme_" + state.SkinName + ".txt");
    std::vector<std::string> lines{
        readmeDateTime(localNow()),
        "=================================================",
        "Skin:    " + state.SkinName,
        "Author:  " + state.AuthorName,
        "Email:   " + state.AuthorEmail,
        "Web:     " + state.AuthorWeb,
        "",
        "This skin was created for the Q3A " + state.ModelName + " model",
        "",
    };
    // The heading goes to disk before the description dialog opens, so that a folder that cannot
    // take the readme is reported before the user types the description.
    writeTextFile(path, lines);
    descriptionStep();

    if (withBotSection) {
        lines.insert(lines.end(), {
            "",
            "This skin is bot enabled.  Copy the following data to the end of",
            "the file baseq3\\scripts\\bots.txt",
            "{",
            "name        " + state.SkinName,
            "model       " + state.ModelName + "/" + state.SkinName,
            "aifile bots/" + state.SkinName + "_c.c",
            "}",
            "",
            "If you do not have this file, you can extract it from pak0.pak using ",
            "winzip.  Once you have amended and saved the file, zip it into a new",
            "file called zzzz_bots.pk3 (with pathnames). Place this file in baseq3.",
            "",
        });
    }
    lines.push_back(state.Description);
    writeTextFile(path, lines);
}

} // namespace fl
