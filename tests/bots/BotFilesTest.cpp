/*
 * Tests the bot files the wizard writes into the game's botfiles/bots folder. The item and weapon
 * files are byte copies of the templates under StartPath/aifiles. The chat file is a chat line for
 * the skin followed by its template, and the characteristic file holds three skill blocks built
 * from seven slider values. Bot prepares the templates and reads the results back; files already
 * present are left as they are.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "bots/BotFiles.h"
#include "support/TempDir.h"
#include "support/WizardGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

// A start folder with the three templates and an empty game folder.
struct Bot : fl::test::WizardGame {
    // Full path of the game's botfiles/bots folder, from which file() and names() read everything
    // write() produced.
    std::string bots;

    explicit Bot(const std::string& chatTemplate = "{\n\ttype \"game_enter\" { \"hi\"; }\n}\n")
        : WizardGame("Bob Smith", "")
    {
        // The item and weapon templates end in CRLF and the chat template is taken as given, so a
        // test can tell an exact copy from any rewrite of line ends.
        dir.write("start/aifiles/default_i.c", "items\r\n");
        dir.write("start/aifiles/default_w.c", "weapons\r\n");
        dir.write("start/aifiles/default_t.c", chatTemplate);
        // WriteBotFiles reads its templates from StartPath/aifiles, so this must be set before
        // write(); without one of them the write throws.
        state.StartPath = fl::joinPath(dir.path(), "start");
        bots = fl::joinPath(state.Baseq3Path, "botfiles", "bots");
    }

    void write() { fl::WriteBotFiles(state, "female", values()); }
    // Where these values land in the expected block: 0.1 attack skill, 0.2 aim skill, 0.3 aim
    // accuracy, 2.5 reaction time, 0.6 aggression, 0.7 alertness.
    static fl::BotValues values() { return {"0.1", "0.2", "0.3", "2.5", "0.5", "0.6", "0.7"}; }
    std::string file(const std::string& name) const { return slurp(fl::joinPath(bots, name)); }
    // Sorted file names of the bots folder, so comparisons do not depend on the order the
    // directory is listed in; the iterator throws if the folder does not exist.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(bots))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The first block as the game's bot library reads it, written out by hand.
const char* const kSkill1Block = "skill 1\r\n"
                                 "{\r\n"
                                 "  CHARACTERISTIC_NAME                       \"Bob Smith\"\r\n"
                                 "  CHARACTERISTIC_GENDER                     \"female\" \r\n"
                                 "  CHARACTERISTIC_ATTACK_SKILL               0.1\r\n"
                                 "  CHARACTERISTIC_WEAPONWEIGHTS              \"bots/Bob Smith_w.c\"\r\n"
                                 "  CHARACTERISTIC_AIM_SKILL                  0.2\r\n"
                                 "  CHARACTERISTIC_AIM_ACCURACY               0.3\r\n"
                                 "  CHARACTERISTIC_VIEW_FACTOR                0.25\r\n"
                                 "  CHARACTERISTIC_VIEW_MAXCHANGE             180\r\n"
                                 "  CHARACTERISTIC_REACTIONTIME               2.5\r\n"
                                 "\r\n"
                                 "  CHARACTERISTIC_CHAT_FILE                  \"bots/Bob Smith_t.c\"\r\n"
                                 "  CHARACTERISTIC_CHAT_NAME                  \"bob smith\"\r\n"
                                 "  CHARACTERISTIC_CHAT_CPM                   400\r\n"
                                 "  CHARACTERISTIC_CHAT_INSULT                0.375\r\n"
                                 "  CHARACTERISTIC_CHAT_MISC                  0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_STARTENDLEVEL         0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_ENTEREXITGAME         0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_KILL                  0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_DEATH                 0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_ENEMYSUICIDE          0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_HITTALKING            0.15\r\n"
                                 "  CHARACTERISTIC_CHAT_HITNODEATH            0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_HITNOKILL             0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_RANDOM                0.5\r\n"
                                 "  CHARACTERISTIC_CHAT_REPLY                 0.3\r\n"
                                 "\r\n"
                                 "  CHARACTERISTIC_CROUCHER                   0.2\r\n"
                                 "  CHARACTERISTIC_JUMPER                     0.5\r\n"
                                 "  CHARACTERISTIC_WEAPONJUMPING              0.5\r\n"
                                 "  CHARACTERISTIC_GRAPPLE_USER               0.5\r\n"
                                 "\r\n"
                                 "  CHARACTERISTIC_ITEMWEIGHTS                \"bots/Bob Smith_i.c\"\r\n"
                                 "  CHARACTERISTIC_AGGRESSION                 0.6\r\n"
                                 "  CHARACTERISTIC_SELFPRESERVATION           0.5\r\n"
                                 "  CHARACTERISTIC_VENGEFULNESS               0.5\r\n"
                                 "  CHARACTERISTIC_CAMPER                     0.5\r\n"
                                 "\r\n"
                                 "  CHARACTERISTIC_EASY_FRAGGER               0.5\r\n"
                                 "  CHARACTERISTIC_ALERTNESS                  0.7\r\n"
                                 "}\r\n"
                                 "\r\n";

// Replaces only the first occurrence of from; a pattern that is not there fails the test, with the
// pattern as the message.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    return text.replace(pos, from.size(), to);
}

} // namespace

TEST(FormatBotValue, EveryReachableValue)
{
    const char* tenths[] = {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
    const char* halves[] = {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};
    // FormatBotValue divides a slider position by its steps per unit and prints one decimal:
    // position 5 gives 0.5 with 10 steps and 2.5 with 2, and all eleven positions 0 to 10 are
    // covered.
    for (int position = 0; position <= 10; ++position) {
        EXPECT_EQ(fl::FormatBotValue(position, 10), tenths[position]) << position;
        EXPECT_EQ(fl::FormatBotValue(position, 2), halves[position]) << position;
    }
}

TEST(WriteBotFiles, BobSmithByteForByte)
{
    Bot bot;
    bot.write();

    // The file is a header comment, an include line and a blank line, then blocks for skills 1, 4
    // and 5; the later two are built from skill 1 by small edits.
    const std::string skill1 = kSkill1Block;
    // Skill 4 changes the heading and drops the blank that skill 1 leaves after the gender value.
    const std::string skill4 = replaced(replaced(skill1, "skill 1", "skill 4"), "\"female\" \r\n", "\"female\"\r\n");
    // In skill 4 alone, the blank line after GRAPPLE_USER holds two spaces; skill 5 is derived
    // from the plain skill 4 and does not carry them.
    const std::string skill4Body =
        replaced(skill4, "GRAPPLE_USER               0.5\r\n\r\n", "GRAPPLE_USER               0.5\r\n  \r\n");
    const std::string skill5 = replaced(skill4, "skill 4", "skill 5");
    // The last block loses its final empty CRLF line, so the file ends right after the closing
    // brace.
    const std::string expected = "// A bot file created by fennerlode //\r\n#include \"chars.h\"\r\n\r\n" + skill1
                                 + skill4Body + skill5.substr(0, skill5.size() - 2);
    const std::string written = bot.file("Bob Smith_c.c");
    EXPECT_EQ(written, expected);
    // Each full block has 43 CRLF line ends: 3 for the header plus 43 + 43 + 42 for the shortened
    // last block gives 131.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 131);
    EXPECT_EQ(written.substr(written.size() - 3), "}\r\n");

    EXPECT_EQ(bot.file("Bob Smith_i.c"), "items\r\n");
    EXPECT_EQ(bot.file("Bob Smith_w.c"), "weapons\r\n");
    // The chat file is the chat line with CRLF followed by the template exactly, its LF ends kept.
    EXPECT_EQ(bot.file("Bob Smith_t.c"), "chat \"Bob Smith\"\r\n{\n\ttype \"game_enter\" { \"hi\"; }\n}\n");
    // Besides the four skin files, a first write also makes chathead and chatmain; chathead holds
    // only the chat line.
    EXPECT_EQ(bot.names(), (std::vector<std::string>{"Bob Smith_c.c", "Bob Smith_i.c", "Bob Smith_t.c", "Bob Smith_w.c",
                                                     "chathead", "chatmain"}));
    EXPECT_EQ(bot.file("chathead"), "chat \"Bob Smith\"\r\n");
}

TEST(WriteBotFiles, ChatTemplateBytesAreKeptExactly)
{
    // Eleven bytes with non-ASCII bytes, an embedded NUL and a lone CR; the length is passed so
    // the string does not stop at the NUL.
    const std::string odd("{\r\n\xE9t\xE9\n\0x\r}", 11);
    Bot bot(odd);
    bot.write();
    EXPECT_EQ(bot.file("Bob Smith_t.c"), "chat \"Bob Smith\"\r\n" + odd);

    Bot empty("");
    empty.write();
    EXPECT_EQ(empty.file("Bob Smith_t.c"), "chat \"Bob Smith\"\r\n");
}

TEST(WriteBotFiles, PresentFilesAreNeverWrittenAgain)
{
    Bot bot;
    bot.dir.write("baseq3/botfiles/bots/Bob Smith_i.c", "mine i");
    bot.dir.write("baseq3/botfiles/bots/Bob Smith_w.c", "mine w");
    bot.dir.write("baseq3/botfiles/bots/Bob Smith_t.c", "mine t");
    bot.dir.write("baseq3/botfiles/bots/Bob Smith_c.c", "mine c");
    // With all four files present, none is written over and neither chathead nor chatmain is made,
    // so the folder lists four names.
    bot.write();
    EXPECT_EQ(bot.names(),
              (std::vector<std::string>{"Bob Smith_c.c", "Bob Smith_i.c", "Bob Smith_t.c", "Bob Smith_w.c"}));
    EXPECT_EQ(bot.file("Bob Smith_c.c"), "mine c");

    // Only the characteristic file missing: it alone is made, the chat step does not run.
    fs::remove(fl::joinPath(bot.bots, "Bob Smith_c.c"));
    bot.write();
    // Still four names: chathead and chatmain stay absent, and the other three files keep the
    // user's bytes.
    EXPECT_EQ(bot.names().size(), 4u);
    EXPECT_EQ(bot.file("Bob Smith_i.c"), "mine i");
    EXPECT_EQ(bot.file("Bob Smith_t.c"), "mine t");
    EXPECT_EQ(bot.file("Bob Smith_c.c").substr(0, 39), "// A bot file created by fennerlode //\r");
}

TEST(WriteBotFiles, NameInOtherLetterCaseCountsAsMissing)
{
    Bot bot;
    bot.state.SkinName = "Bob";
    // A file named for the skin only in another letter case must not count as the skin's file:
    // after write() the path bob_c.c no longer reads "old" and carries the name line in the skin's
    // own case.
    bot.dir.write("baseq3/botfiles/bots/bob_c.c", "old");
    bot.write();
    EXPECT_NE(bot.file("bob_c.c"), "old");
    EXPECT_NE(bot.file("bob_c.c").find("CHARACTERISTIC_NAME                       \"Bob\""), std::string::npos);
}

TEST(WriteBotFiles, MakesOnlyTheMissingFolders)
{
    Bot bot;
    // A botfiles folder that already exists and holds an unrelated file is reused: the file
    // survives and the six bot files still appear below it.
    bot.dir.write("baseq3/botfiles/keep.txt", "x");
    bot.write();
    EXPECT_EQ(slurp(fl::joinPath(bot.state.Baseq3Path, "botfiles", "keep.txt")), "x");
    EXPECT_EQ(bot.names().size(), 6u);

    // With no botfiles folder at all, both levels of folders are made.
    Bot fresh;
    fresh.write();
    EXPECT_EQ(fresh.names().size(), 6u);
}

TEST(WriteBotFiles, MissingTemplateIsAnError)
{
    Bot bot;
    // Each template is required; without the weapon template the whole write throws fl::Error.
    fs::remove(fl::joinPath(bot.state.StartPath, "aifiles", "default_w.c"));
    EXPECT_THROW(bot.write(), fl::Error);
}

// What the bot screen chose becomes the skin's bot. A Create that runs again after a failed step
// writes the characteristic file it made with the values chosen then; a file of the user's, or
// of a name chosen before, is never replaced.
TEST(WriteBot, ReplacesOnlyTheValuesItWroteForTheSameName)
{
    // WriteBot records the chosen name in state.BotName and writes that name's characteristic file
    // and scripts/<name>.bot; kept lists the game paths of characteristic files it left untouched.
    Bot bot;
    bot.state.ModelName = "walker";
    bot.dir.write("baseq3/botfiles/bots/Mine_c.c", "the user's own values");
    // Only the first value varies, so the attack value in a file shows which run wrote it.
    const auto values = [](const char* attack) {
        return fl::BotValues{attack, "0.5", "0.5", "2.5", "0.5", "0.5", "0.5"};
    };
    // Expected characteristic file: the lines of characteristicFileLines for this name and gender
    // "it", each followed by CRLF.
    const auto characteristics = [&](const std::string& name, const char* attack) {
        std::string text;
        for (const auto& line : fl::characteristicFileLines(name, "it", values(attack)))
            text += line + "\r\n";
        return text;
    };

    const fl::BotFilesWritten first = fl::WriteBot(bot.state, {"Rusty", "it", values("0.1")});
    EXPECT_EQ(bot.state.BotName, "Rusty");
    EXPECT_TRUE(first.kept.empty());
    EXPECT_EQ(bot.file("Rusty_c.c"), characteristics("Rusty", "0.1"));
    EXPECT_NE(slurp(fl::joinPath(bot.state.Baseq3Path, "scripts", "Rusty.bot")).find("aifile     bots/Rusty_c.c"),
              std::string::npos);

    // The same name again: its own file takes the new values.
    fl::WriteBot(bot.state, {"Rusty", "it", values("0.9")});
    EXPECT_EQ(bot.file("Rusty_c.c"), characteristics("Rusty", "0.9"));

    // Another name whose file is the user's: kept, and kept again on the next Create.
    const auto keptValues = [](const fl::BotFilesWritten& written, const std::string& name) {
        // kept holds game-relative paths, and this file must be listed exactly once.
        return std::count(written.kept.begin(), written.kept.end(), "botfiles/bots/" + name + "_c.c") == 1;
    };
    // Two runs show that a kept file stays kept on a repeated Create instead of being taken over.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(keptValues(fl::WriteBot(bot.state, {"Mine", "it", values("0.3")}), "Mine")) << run;
        EXPECT_EQ(bot.file("Mine_c.c"), "the user's own values") << run;
    }
    // Back to the first name, whose file is now one made before: kept too.
    EXPECT_TRUE(keptValues(fl::WriteBot(bot.state, {"Rusty", "it", values("0.4")}), "Rusty"));
    EXPECT_EQ(bot.file("Rusty_c.c"), characteristics("Rusty", "0.9"));
}
