/*
 * Checks the bot script entry built from the wizard state. Name and model are quoted when a blank
 * or a "//" would end them early in the game's parser. writeBotEntry saves the entry as
 * scripts/<skin>.bot in the game folder, with CRLF after every line.
 */
#include "base/Platform.h"
#include "bots/BotEntry.h"
#include "support/WizardGame.h"

#include <gtest/gtest.h>

using fl::test::slurp;

TEST(BotEntry, ValuesAreQuotedWhereTheGameWouldCutThem)
{
    struct Case {
        const char* skin;
        const char* name;
        const char* model;
    };
    const Case cases[] = {
        {"ember", "ember", "walker/ember"},
        // Unquoted, the game reads "Night" and the bot is not defined.
        {"Night Ops", "\"Night Ops\"", "\"walker/Night Ops\""},
        // Two slashes would start a comment.
        {"a//b", "\"a//b\"", "\"walker/a//b\""},
    };
    for (const Case& c : cases) {
        fl::WizardState state;
        state.ModelName = "walker";
        state.SkinName = c.skin;
        const auto lines = fl::botEntryLines(state);
        // The aifile line is left to the next test, which compares the whole written file.
        ASSERT_EQ(lines.size(), 5u) << c.skin;
        EXPECT_EQ(lines[0], "{");
        EXPECT_EQ(lines[1], std::string("\tname       ") + c.name) << c.skin;
        EXPECT_EQ(lines[2], std::string("\tmodel      ") + c.model) << c.skin;
        EXPECT_EQ(lines[4], "}");
    }
}

TEST(BotEntry, IsWrittenIntoTheGamesScriptsFolder)
{
    fl::test::WizardGame game("ember");
    const fl::WizardState& state = game.state;
    fl::writeBotEntry(state);
    EXPECT_EQ(slurp(fl::joinPath(state.Baseq3Path, "scripts", "ember.bot")),
              "{\r\n\tname       ember\r\n\tmodel      walker/ember\r\n\taifile     bots/ember_c.c\r\n}\r\n");
}
