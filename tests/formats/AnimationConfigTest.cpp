/*
 * Checks readAnimationConfig against the rules the game applies to animation.cfg: setting words
 * first, then lines of first frame, frame count, looping frames and frames per second. The results
 * are read per animation through the config's index operator, and a refusal comes as fl::Error
 * carrying the path it was given and a reason that counts the complete lines found.
 */
#include "game/formats/AnimationConfig.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <string>

using fl::Anim;

namespace {

// The shape of a stock animation.cfg: settings, then 25 lines (the last six gesture lines left
// out), the legs' first frames counted as if the torso-only frames were not there.
const std::string kSettings = "// animation config file\n"
                              "sex f\n"
                              "footsteps boot\n"
                              "headoffset 0 0 -2.5\n"
                              "fixedtorso\n"
                              "\n";
// With 25 lines, the torso-only frames run from TORSO_GESTURE at 90 up to LEGS_WALKCR at 153, 63
// frames that are taken off every legs line: 153 - 63 = 90.
const std::string kLines = "0\t30\t0\t25\t\t// BOTH_DEATH1\n"
                           "29\t1\t0\t25\n"
                           "30\t30\t0\t25\n"
                           "59\t1\t0\t25\n"
                           "60\t30\t0\t25\n"
                           "89\t1\t0\t25\n"
                           "90\t40\t0\t20\t\t// TORSO_GESTURE\n"
                           "130\t6\t0\t15\t\t// TORSO_ATTACK\n"
                           "136\t6\t0\t15\n"
                           "142\t5\t0\t20\n"
                           "147\t4\t0\t20\n"
                           "151\t1\t0\t15\t\t// TORSO_STAND\n"
                           "152\t1\t0\t15\n"
                           "153\t8\t8\t20\t\t// LEGS_WALKCR\n"
                           "161\t12\t12\t20\n"
                           "173\t9\t9\t18\t\t// LEGS_RUN\n"
                           "182\t10\t10\t20\n"
                           "192\t10\t10\t15\n"
                           "202\t8\t0\t15\n"
                           "210\t1\t0\t15\n"
                           "211\t8\t0\t15\n"
                           "219\t1\t0\t15\n"
                           "220\t10\t10\t15\t\t// LEGS_IDLE\n"
                           "230\t10\t10\t15\n"
                           "240\t7\t7\t15\t\t// LEGS_TURN\n";

} // namespace

TEST(AnimationConfig, ReadsSettingsAndLinesAsTheGameDoes)
{
    const fl::AnimationConfig config = fl::readAnimationConfig(kSettings + kLines, "animation.cfg");
    EXPECT_EQ(config.sex, fl::Gender::Female);
    EXPECT_EQ(config.footsteps, fl::Footsteps::Boot);
    EXPECT_FLOAT_EQ(config.headOffset[2], -2.5f);
    EXPECT_TRUE(config.fixedTorso);
    EXPECT_FALSE(config.fixedLegs);

    EXPECT_EQ(config[Anim::TorsoGesture].firstFrame, 90);
    EXPECT_EQ(config[Anim::TorsoAttack].firstFrame, 130);
    EXPECT_EQ(config[Anim::TorsoAttack].numFrames, 6);
    // frameLerp is 1000 divided by the frames per second, in whole milliseconds: 1000/15 = 66.
    EXPECT_EQ(config[Anim::TorsoAttack].frameLerp, 1000 / 15);
    EXPECT_EQ(config[Anim::TorsoStand].firstFrame, 151);
    // The legs skip the 63 torso-only frames between the gesture and the crouched walk.
    EXPECT_EQ(config[Anim::LegsWalkCrouched].firstFrame, 90);
    EXPECT_EQ(config[Anim::LegsRun].firstFrame, 173 - 63);
    EXPECT_EQ(config[Anim::LegsRun].loopFrames, 9);
    EXPECT_EQ(config[Anim::LegsRun].frameLerp, 1000 / 18);
    EXPECT_EQ(config[Anim::LegsIdle].firstFrame, 220 - 63);
    EXPECT_EQ(config[Anim::LegsTurn].firstFrame, 240 - 63);
    // The six gesture lines left out repeat the gesture.
    EXPECT_EQ(config[Anim::TorsoNegative].firstFrame, 90);
    EXPECT_EQ(config[Anim::TorsoNegative].numFrames, 40);
    // The game's own: walking backwards is walking reversed.
    EXPECT_EQ(config[Anim::LegsBackWalk].firstFrame, config[Anim::LegsWalk].firstFrame);
    // LegsBackWalk has no line of its own; it is LegsWalk played reversed.
    EXPECT_TRUE(config[Anim::LegsBackWalk].reversed);
}

TEST(AnimationConfig, FollowsTheGamesOddities)
{
    const struct {
        const char* name;
        std::string text;
        void (*check)(const fl::AnimationConfig&);
    } cases[] = {
        {"no settings, a negative frame count plays backwards, fps 0 counts as 1",
         "0 -30 0 0\n" + kLines.substr(kLines.find('\n') + 1),
         [](const fl::AnimationConfig& c) {
             // The count -30 gives 30 frames flagged reversed, and fps 0 taken as 1 gives 1000/1 =
             // 1000.
             EXPECT_EQ(c[Anim::BothDeath1].numFrames, 30);
             EXPECT_TRUE(c[Anim::BothDeath1].reversed);
             EXPECT_EQ(c[Anim::BothDeath1].frameLerp, 1000);
             EXPECT_EQ(c.sex, fl::Gender::Male);
         }},
        {"unknown words among the settings are passed over, any sex but f and n is male",
         "sex robot\nwhatever\nfixedlegs\n" + kLines,
         [](const fl::AnimationConfig& c) {
             EXPECT_EQ(c.sex, fl::Gender::Male);
             EXPECT_TRUE(c.fixedLegs);
             EXPECT_EQ(c[Anim::BothDeath1].numFrames, 30);
         }},
        {"all 31 lines, numbers like atoi reads them",
         "sex n\n" + kLines
             + "250 9x 0 15\n251 2 0 15\n252 3 0 15\n"
               "253 4 0 15\n254 5 0 15\n255 6 0 15.5\n",
         [](const fl::AnimationConfig& c) {
             // The six extra lines fill the slots from TorsoGetFlag to TorsoNegative; "9x" reads
             // as 9, while the fps "15.5" keeps its fraction, 1000/15.5 = 64.5, stored as 64.
             EXPECT_EQ(c.sex, fl::Gender::Neuter);
             EXPECT_EQ(c[Anim::TorsoGetFlag].firstFrame, 250);
             EXPECT_EQ(c[Anim::TorsoGetFlag].numFrames, 9);
             EXPECT_EQ(c[Anim::TorsoNegative].firstFrame, 255);
             EXPECT_EQ(c[Anim::TorsoNegative].frameLerp, 64);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(fl::readAnimationConfig(c.text, "animation.cfg"));
    }
}

TEST(AnimationConfig, RefusesWhatTheGameRefuses)
{
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"too long for the game's buffer", kLines + std::string(20000, ' '), "too long"},
        {"a line too few", kSettings + kLines.substr(0, kLines.rfind("240")), "24 complete"},
        {"a line cut in its middle", kSettings + kLines.substr(0, kLines.rfind("\t7\t15")), "24 complete"},
        {"a gesture line cut", kLines + "250 9", "25 complete"},
        {"a NUL byte ends the text", kSettings + std::string(1, '\0') + kLines, "0 complete"},
    };
    // Cutting the last line down to "240" or appending "250 9" leaves the count at the complete
    // lines before it, and a NUL ends the text before any line, so the count there is 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fl::readAnimationConfig(c.text, "models/players/x/animation.cfg");
            ADD_FAILURE() << "read";
        } catch (const fl::Error& error) {
            EXPECT_EQ(error.path(), "models/players/x/animation.cfg");
            EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
        }
    }
}
