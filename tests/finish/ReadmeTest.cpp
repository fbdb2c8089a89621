/*
 * Tests of the skin readme. readmeHeadingLines and readmeLines build its lines, WriteReadme writes
 * them with CR LF line ends to readme_<skin>.txt in the model folder, and readmeDateTime formats
 * its first line. The Skin fixture sets up the skin "Bob Smith" on walker with the author's name
 * and email. kHeading is the text expected after the first line, which holds the time of writing.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Readme.h"
#include "support/WizardGame.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fl::test::slurp;

namespace {

struct Skin : fl::test::WizardGame {
    explicit Skin(const std::string& gameFolder = "baseq3")
        : WizardGame("Bob Smith", "walker", gameFolder)
    {
        modelFolder();
        state.AuthorName = "Ann";
        state.AuthorEmail = "ann@example.org";
    }

    std::string path() const { return fl::joinPath(fl::modelFolder(state), "readme_Bob Smith.txt"); }
    // The file without its first line, which holds the time of writing.
    std::string body() const
    {
        const std::string text = slurp(path());
        // Drops everything up to and including the first CR LF.
        return text.substr(text.find("\r\n") + 2);
    }
};

// Web stays empty because the state sets none, and the game is named from the folder baseq3.
const char* const kHeading = "=================================================\r\n"
                             "Skin:    Bob Smith\r\n"
                             "Author:  Ann\r\n"
                             "Email:   ann@example.org\r\n"
                             "Web:     \r\n"
                             "\r\n"
                             "This skin was created for the Quake 3 Arena walker model\r\n"
                             "\r\n";

// Runs with the user's locale set by the environment, as the wizard finds it.
struct LocaleEnvironment {
    // The value overwrites any LC_ALL already set; the destructor removes it, so later tests do
    // not inherit it.
    explicit LocaleEnvironment(const char* value) { ::setenv("LC_ALL", value, 1); }
    ~LocaleEnvironment() { ::unsetenv("LC_ALL"); }
};

std::tm at(int hour, int minute, int second)
{
    std::tm t{};
    // 31 January 2024: tm_year counts from 1900 and tm_mon from 0.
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
    // With no bot section and an empty description, only the heading and one blank line follow the
    // date.
    fl::WriteReadme(skin.state, fl::readmeLines(skin.state, fl::readmeDateTimeNow(), false, ""));
    EXPECT_EQ(skin.body(), std::string(kHeading) + "\r\n");

    const std::string text = slurp(skin.path());
    const std::string first = text.substr(0, text.find("\r\n"));
    EXPECT_FALSE(first.empty());
    // Ten newlines: the date line, the eight heading lines and the one blank line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

TEST(WriteReadme, HeadingFirstThenBotSectionAndDescription)
{
    Skin skin;
    skin.state.Description = "Old text";
    // The heading goes to disk before the description is asked for; both writes carry one date.
    const std::string date = "01/31/24 13:05:09";
    // The heading is written alone first; the full readme then overwrites it with the same date.
    // The description comes from the argument, and the state's "Old text" does not appear.
    fl::WriteReadme(skin.state, fl::readmeHeadingLines(skin.state, date));
    EXPECT_EQ(skin.body(), kHeading);
    fl::WriteReadme(skin.state, fl::readmeLines(skin.state, date, true, "A red walker."));
    EXPECT_EQ(slurp(skin.path()).substr(0, date.size() + 2), date + "\r\n");
    EXPECT_EQ(skin.body(), std::string(kHeading)
                               + "\r\n"
                                 "This skin is bot enabled.  The bot comes with the PK3, in its file\r\n"
                                 "scripts/Bob Smith.bot, which holds this entry:\r\n"
                                 "{\r\n"
                                 "name        Bob Smith\r\n"
                                 "model       walker/Bob Smith\r\n"
                                 "aifile bots/Bob Smith_c.c\r\n"
                                 "}\r\n"
                                 "\r\n"
                                 "Put the PK3 into your Quake 3 Arena folder (baseq3), start the game and\r\n"
                                 "type /addbot Bob Smith in the console.  Nothing needs to be unpacked or\r\n"
                                 "edited: the game reads the bot from the PK3.\r\n"
                                 "\r\n"
                                 "A red walker.\r\n");
}

// The readme names the game of the folder it is written for, and the bot by its own name.
TEST(WriteReadme, NamesTheGameOfTheFolderAndTheBotsOwnName)
{
    struct Case {
        const char* folder;
        const char* created;
        const char* putIt;
    };
    const Case cases[] = {
        {"baseoa", "This skin was created for the OpenArena walker model",
         "Put the PK3 into your OpenArena folder (baseoa), start the game and"},
        {"home/.openarena/baseoa/", "This skin was created for the OpenArena walker model",
         "Put the PK3 into your OpenArena folder (baseoa), start the game and"},
        {"baseq3", "This skin was created for the Quake 3 Arena walker model",
         "Put the PK3 into your Quake 3 Arena folder (baseq3), start the game and"},
    };
    // The folder's last name picks the game: baseoa gives OpenArena, and leading folders or a
    // trailing slash make no difference.
    for (const Case& c : cases) {
        Skin skin(c.folder);
        // The bot's name differs from the skin's: the .bot file, the aifile and /addbot use the
        // bot's name, while the model line keeps the skin.
        skin.state.BotName = "Rust";
        const auto lines = fl::readmeLines(skin.state, "today", true, "");
        // With an empty description there are 23 lines. Index 7 is the "created for" line: date,
        // rule, Skin, Author, Email, Web and a blank line come before it.
        ASSERT_EQ(lines.size(), 23u) << c.folder;
        EXPECT_EQ(lines[7], c.created) << c.folder;
        EXPECT_EQ(lines[11], "scripts/Rust.bot, which holds this entry:");
        EXPECT_EQ(lines[13], "name        Rust");
        EXPECT_EQ(lines[14], "model       walker/Bob Smith") << "the bot wears the skin";
        EXPECT_EQ(lines[15], "aifile bots/Rust_c.c");
        EXPECT_EQ(lines[18], c.putIt) << c.folder;
        EXPECT_EQ(lines[19], "type /addbot Rust in the console.  Nothing needs to be unpacked or");
    }
}

TEST(WriteReadme, MissingModelFolderFails)
{
    Skin skin;
    skin.state.ModelName = "gone";
    // No folder exists for the model "gone", so writing the readme throws.
    EXPECT_THROW(fl::WriteReadme(skin.state, fl::readmeHeadingLines(skin.state, "today")), fl::Error);
}

TEST(ReadmeDateTime, ShortDateLongTimeAndDateAloneAtMidnight)
{
    // The same text is expected under "C" and under a locale name that does not exist, so the
    // format does not change with the environment.
    for (const char* locale : {"C", "xx_NOWHERE.bogus"}) {
        LocaleEnvironment environment(locale);
        // The format is month/day/two-digit year, then 24-hour time. At exactly midnight the time
        // is left off, but one second later it shows.
        EXPECT_EQ(fl::readmeDateTime(at(13, 5, 9)), "01/31/24 13:05:09") << locale;
        EXPECT_EQ(fl::readmeDateTime(at(0, 0, 0)), "01/31/24") << locale;
        EXPECT_EQ(fl::readmeDateTime(at(0, 0, 1)), "01/31/24 00:00:01") << locale;
    }
}
