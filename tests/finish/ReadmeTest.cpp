#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Readme.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fl::test::slurp;
using fl::test::TempDir;

namespace {

struct Skin {
    TempDir dir;
    fl::WizardState state;

    Skin()
    {
        state.Baseq3Path = dir.make("baseq3");
        dir.make("baseq3/models/players/walker");
        state.ModelName = "walker";
        state.SkinName = "Bob Smith";
        state.AuthorName = "Ann";
        state.AuthorEmail = "ann@example.org";
    }

    std::string path() const { return fl::joinPath(fl::modelFolder(state), "readme_Bob Smith.txt"); }
    // The file without its first line, which holds the time of writing.
    std::string body() const
    {
        const std::string text = slurp(path());
        return text.substr(text.find("\r\n") + 2);
    }
};

const char* const kHeading = "=================================================\r\n"
                             "Skin:    Bob Smith\r\n"
                             "Author:  Ann\r\n"
                             "Email:   ann@example.org\r\n"
                             "Web:     \r\n"
                             "\r\n"
                             "This skin was created for the Q3A walker model\r\n"
                             "\r\n";

// Runs with the user's locale set by the environment, as the wizard finds it.
struct LocaleEnvironment {
    explicit LocaleEnvironment(const char* value) { ::setenv("LC_ALL", value, 1); }
    ~LocaleEnvironment() { ::unsetenv("LC_ALL"); }
};

std::tm at(int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

TEST(WriteReadme, WithoutBotSection)
{
    Skin skin;
    fl::WriteReadme(skin.state, fl::readmeLines(skin.state, fl::readmeDateTimeNow(), false, ""));
    EXPECT_EQ(skin.body(), std::string(kHeading) + "\r\n");

    const std::string text = slurp(skin.path());
    const std::string first = text.substr(0, text.find("\r\n"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

TEST(WriteReadme, HeadingFirstThenBotSectionAndDescription)
{
    Skin skin;
    skin.state.Description = "Old text";
    // The heading goes to disk before the description is asked for; both writes carry one date.
    const std::string date = "01/31/24 13:05:09";
    fl::WriteReadme(skin.state, fl::readmeHeadingLines(skin.state, date));
    EXPECT_EQ(skin.body(), kHeading);
    fl::WriteReadme(skin.state, fl::readmeLines(skin.state, date, true, "A red walker."));
    EXPECT_EQ(slurp(skin.path()).substr(0, date.size() + 2), date + "\r\n");
    EXPECT_EQ(skin.body(), std::string(kHeading) +
                               "\r\n"
                               "This skin is bot enabled.  Copy the following data to the end of\r\n"
                               "the file baseq3\\scripts\\bots.txt\r\n"
                               "{\r\n"
                               "name        Bob Smith\r\n"
                               "model       walker/Bob Smith\r\n"
                               "aifile bots/Bob Smith_c.c\r\n"
                               "}\r\n"
                               "\r\n"
                               "If you do not have this file, you can extract it from pak0.pak using \r\n"
                               "winzip.  Once you have amended and saved the file, zip it into a new\r\n"
                               "file called zzzz_bots.pk3 (with pathnames). Place this file in baseq3.\r\n"
                               "\r\n"
                               "A red walker.\r\n");
}

TEST(WriteReadme, MissingModelFolderFails)
{
    Skin skin;
    skin.state.ModelName = "gone";
    EXPECT_THROW(fl::WriteReadme(skin.state, fl::readmeHeadingLines(skin.state, "today")), fl::Error);
}

TEST(ReadmeDateTime, ShortDateLongTimeAndDateAloneAtMidnight)
{
    for (const char* locale : {"C", "xx_NOWHERE.bogus"}) {
        LocaleEnvironment environment(locale);
        EXPECT_EQ(fl::readmeDateTime(at(13, 5, 9)), "01/31/24 13:05:09") << locale;
        EXPECT_EQ(fl::readmeDateTime(at(0, 0, 0)), "01/31/24") << locale;
        EXPECT_EQ(fl::readmeDateTime(at(0, 0, 1)), "01/31/24 00:00:01") << locale;
    }
}
