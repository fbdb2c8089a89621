/*
 * Drives the checker over GameFixture: each test starts from a fresh copy of the model tst and its
 * skin good, breaks one thing by writing or removing files, and looks for the finding that names
 * it by severity, exact file and a piece of its rule text. The tests cover checkSkin,
 * checkSkinName and longestSkinName, checkBot and gameBots. They also cover the PK3 layout checks
 * on bytes and on a sparse file past 3 GB, checkPk3 against the game's other PK3s, skinsInPk3, and
 * runCheck's printed lines and exit status.
 */
#include "CheckFixture.h"

#include "check/Check.h"
#include "fennerlode-check/CheckTool.h"
#include "game/Zips.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

namespace {

using fl::Finding;
using fl::Severity;
using fl::test::GameFixture;

const std::string kFolder = GameFixture::kFolder;

// Joins findingLine for each finding, one per line, for failure messages; an empty list prints a
// marker instead of nothing.
std::string describe(const std::vector<Finding>& findings)
{
    std::string text;
    for (const auto& finding : findings)
        text += fl::findingLine(finding) + "\n";
    return text.empty() ? "(no findings)\n" : text;
}

// The findings without the two about missing team variants, which the fixture's skin lacks, and
// the one about its files lying loose.
std::vector<Finding> beyondTeams(std::vector<Finding> findings)
{
    // Drops by substring of the rule, so every finding about a team variant or about files lying
    // loose goes, however many there are.
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [](const Finding& f) {
                                      return f.rule.find("team variant") != std::string::npos
                                             || f.rule.find("lie loose") != std::string::npos;
                                  }),
                   findings.end());
    return findings;
}

bool has(const std::vector<Finding>& findings, Severity severity, const std::string& file, const std::string& rule)
{
    // Severity and file must match exactly and the rule only in part, and the finding must carry a
    // non-empty remedy text, so each fault a test expects comes with advice on what to do.
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity && f.file == file && f.rule.find(rule) != std::string::npos && !f.fix.empty();
    });
}

std::vector<Finding> checkGood(const GameFixture& game)
{
    // A file system over the fixture's folder alone, checking model tst and skin good.
    return fl::checkSkin(fl::GameFileSystem({game.folder()}), "tst", "good");
}

TEST(CheckSkin, AGoodLooseSkinHasItsMissingTeamVariantsAndOneWordOnPureServers)
{
    const GameFixture game;
    const auto findings = checkGood(game);
    EXPECT_EQ(beyondTeams(findings).size(), 0u) << describe(findings);
    // Exactly three: the two team-variant warnings and one loose-files warning, nothing else.
    ASSERT_EQ(findings.size(), 3u) << describe(findings);
    EXPECT_TRUE(has(findings, Severity::Warning, kFolder + "/good", "no red team variant"));
    EXPECT_TRUE(has(findings, Severity::Warning, kFolder + "/good", "no blue team variant"));
    // Seven files of the skin lie loose (three .skin files, three images, the icon): one warning.
    EXPECT_TRUE(has(findings, Severity::Warning, "tst/good",
                    "lie loose in the game folder (models/players/tst/lower_good.skin and 6 more): a pure server"))
        << describe(findings);
    EXPECT_EQ(findings.back().fix, "pack it into a PK3 to use it online");

    // Packed, the same skin draws on a pure server: no such warning.
    const fl::test::TempDir out;
    // Every skin file moves from the folder into skin_good.pk3 in the same folder, after which two
    // findings remain.
    fl::test::ZipEntries entries;
    for (auto& file : game.skinFiles()) {
        entries.push_back(file);
        game.remove(file.first);
    }
    fl::test::writeZip(game.folder() + "/skin_good.pk3", entries);
    const auto packed = checkGood(game);
    EXPECT_EQ(packed.size(), 2u) << describe(packed);
    // A loose copy over the packed one: offline the copy wins, online the PK3 answers.
    game.write(kFolder + "/upper_good.skin",
               "u_torso,models/players/tst/torso.tga\nu_arm,models/players/tst/torso.tga\n");
    EXPECT_EQ(checkGood(game).size(), 2u) << describe(checkGood(game));
    // A picture only loose, found for the .tga path the .skin names by another extension.
    game.write(kFolder + "/upper_good.skin",
               "u_torso,models/players/tst/torso2.tga\nu_arm,models/players/tst/torso.tga\n");
    // The PNG alone is loose, so the warning names only it and none of the packed files.
    game.write(kFolder + "/torso2.png", fl::test::pngBytes(16, 16));
    const auto oneLoose = checkGood(game);
    EXPECT_TRUE(
        has(oneLoose, Severity::Warning, "tst/good", "lie loose in the game folder (models/players/tst/torso2.png)"))
        << describe(oneLoose);
}

TEST(CheckSkin, TeamVariantsAreNamedAsTheGameLooksForThemAndChecked)
{
    const GameFixture game;
    for (const char* team : {"red", "blue"}) {
        const std::string t(team);
        // The lower and upper team skins sit beside the model's own, named
        // <part>_good_<team>.skin.
        game.write(kFolder + "/lower_good_" + t + ".skin", "l_legs,models/players/tst/legs.tga\n");
        game.write(kFolder + "/upper_good_" + t + ".skin",
                   "u_torso,models/players/tst/torso.tga\nu_arm,models/players/tst/torso.tga\n");
        // The head and the icon come from the folder named after the skin.
        game.write(kFolder + "/good/head_" + t + ".skin",
                   "h_head,models/players/tst/head.tga\nh_visor,models/players/tst/head_" + t + ".tga\n");
        game.write(kFolder + "/good/icon_" + t + ".tga", fl::test::tgaBytes(2, 32, 64, 64));
    }
    // Only the red head image exists, so the blue team's head skin points at a missing picture and
    // yields the one error left.
    game.write(kFolder + "/head_red.tga", fl::test::tgaBytes(2, 24, 8, 8));
    const auto findings = beyondTeams(checkGood(game));
    // Checked like the rest: the blue head's image is missing.
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_TRUE(has(findings, Severity::Error, kFolder + "/head_blue.tga", "no image is found"));
}

// Puts a FIFO where the fixture's file at the game path was.
void makeFifo(const GameFixture& game, const std::string& gamePath)
{
    // The regular file goes first because mkfifo fails on an existing path; mode 0600 gives the
    // owner read and write.
    game.remove(gamePath);
    ASSERT_EQ(::mkfifo((game.folder() + "/" + gamePath).c_str(), 0600), 0) << gamePath;
}

// One broken-skin case: how to break a fresh fixture and which finding must follow. An empty rule
// means no finding at all may remain.
struct BrokenSkin {
    const char* name;
    std::function<void(const GameFixture&)> breakIt;
    Severity severity;
    std::string file;
    std::string rule;
};

TEST(CheckSkin, EachFaultIsFoundWithItsFileAndSeverity)
{
    using fl::test::tgaBytes;
    const std::string upper = kFolder + "/upper_good.skin";
    // For the cut-short case the checker expects 1042 bytes for a 16x16 32-bit TGA, 1024 of pixels
    // plus the 18-byte header, of which only 100 are kept.
    const std::string torso = kFolder + "/torso.tga";
    const std::string icon = kFolder + "/icon_good.tga";
    // Sizes are read from the TGA header: 2400x2400x4 is 23,040,000 bytes and 3000x3000x4 is
    // 36,000,000, as the rules quote, while 2345x2345x4 = 21,996,100 is still expected to load,
    // resampled to 2048x2048.
    const std::vector<BrokenSkin> cases{
        {"missing part", [&](const GameFixture& g) { g.remove(kFolder + "/lower_good.skin"); }, Severity::Error,
         kFolder + "/lower_good.skin", "is missing"},
        {"missing texture", [&](const GameFixture& g) { g.remove(torso); }, Severity::Error, torso,
         "no image is found"},
        {"missing icon", [&](const GameFixture& g) { g.remove(icon); }, Severity::Error, icon, "the icon is missing"},
        // Named for what they are: the game cannot read them, but they are there.
        {"part that is a FIFO", [&](const GameFixture& g) { makeFifo(g, kFolder + "/lower_good.skin"); },
         Severity::Error, kFolder + "/lower_good.skin", "cannot be used (it is not a regular file)"},
        {"icon that is a FIFO", [&](const GameFixture& g) { makeFifo(g, icon); }, Severity::Error, icon,
         "the icon cannot be used (it is not a regular file)"},
        {"icon that is a folder",
         [&](const GameFixture& g) {
             g.remove(icon);
             // The icon's path becomes a folder, which cannot be opened as an image.
             std::filesystem::create_directory(g.folder() + "/" + icon);
         },
         Severity::Error, icon, "the icon cannot be used (it is a folder, not a file)"},
        {"icon only as PNG",
         [&](const GameFixture& g) {
             g.remove(icon);
             // A PNG under the icon's name does not stand in for the .tga icon, unlike a PNG found
             // for a texture's path.
             g.write(kFolder + "/icon_good.png", fl::test::pngBytes(64, 64));
         },
         Severity::Error, icon, "icon_good.png does not count"},
        {"icon that is text", [&](const GameFixture& g) { g.write(icon, "not a picture at all, just some text"); },
         Severity::Error, icon, "holds no picture the engine reads"},
        {"small icon", [&](const GameFixture& g) { g.write(icon, tgaBytes(2, 32, 16, 16)); }, Severity::Warning, icon,
         "smaller than the 64x64"},
        {"misnamed surface",
         [&](const GameFixture& g) {
             // u_torsox does not match u_torso, so the surface u_torso is left without an image.
             g.write(upper, "u_torsox,models/players/tst/torso.tga\nu_arm,models/players/tst/torso.tga\n");
         },
         Severity::Error, upper, "the surface u_torso is not named"},
        {"name that is no surface",
         [&](const GameFixture& g) {
             // u_tail names no surface of upper.md3; an unused name is a warning, not an error.
             g.write(upper,
                     "u_torso,models/players/tst/torso.tga\nu_arm,models/players/tst/torso.tga\nu_tail,models/players/"
                     "tst/torso.tga\n");
         },
         Severity::Warning, upper, "u_tail is no surface"},
        {"gap the default skin has too",
         [&](const GameFixture& g) { g.write(kFolder + "/head_good.skin", "h_head,models/players/tst/head.tga\n"); },
         Severity::Warning, kFolder + "/head_good.skin", "h_visor is not named, as in the model's own default skin"},
        {"empty value", [&](const GameFixture& g) { g.write(upper, "u_torso,\nu_arm,models/players/tst/torso.tga\n"); },
         Severity::Error, upper, "u_torso has no image after its comma"},
        {"no surfaces", [&](const GameFixture& g) { g.write(upper, "tag_head,\n// nothing else\n"); }, Severity::Error,
         upper, "names no surface"},
        {"16-bit TGA", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 16, 16, 16)); }, Severity::Error, torso,
         "only 32 or 24 bit images supported"},
        {"colour-mapped TGA", [&](const GameFixture& g) { g.write(torso, tgaBytes(1, 8, 16, 16, false, 1)); },
         Severity::Error, torso, "refuses this TGA"},
        {"top-left TGA", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 32, 16, 16, true)); }, Severity::Error,
         torso, "which the engine ignores: it draws the picture upside down"},
        {"cut-short TGA", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 32, 16, 16).substr(0, 100)); },
         Severity::Error, torso, "the TGA is cut short (100 of 1042 bytes)"},
        {"cut-short RLE TGA", [&](const GameFixture& g) { g.write(torso, tgaBytes(10, 32, 16, 16).substr(0, 100)); },
         Severity::Error, torso, "cannot read this picture"},
        {"PNG named .tga", [&](const GameFixture& g) { g.write(torso, fl::test::pngBytes(16, 16)); }, Severity::Error,
         torso, "holds PNG, not the TGA"},
        {"PNG found for a .tga path",
         [&](const GameFixture& g) {
             g.remove(torso);
             // A PNG found for the .tga path is only a warning, reported against the PNG's own
             // path.
             g.write(kFolder + "/torso.png", fl::test::pngBytes(16, 16));
         },
         Severity::Warning, kFolder + "/torso.png", "the original Quake III does not"},
        {"JPEG named .tga", [&](const GameFixture& g) { g.write(torso, fl::test::jpegBytes(16, 16, false)); },
         Severity::Error, torso, "holds JPEG, not the TGA"},
        {"progressive JPEG",
         [&](const GameFixture& g) {
             g.remove(torso);
             // A progressive JPEG found for the .tga path is a warning reported against the .jpg
             // path.
             g.write(kFolder + "/torso.jpg", fl::test::jpegBytes(16, 16, true));
         },
         Severity::Warning, kFolder + "/torso.jpg", "a progressive JPEG"},
        {"size not a power of two", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 100, 64)); },
         Severity::Warning, torso, "resamples it to 64x64"},
        {"too wide to resample", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 4100, 2)); },
         Severity::Error, torso, "resamples to 4096x2, over 2048 wide: it cannot"},
        // Sizes by the memory the game unpacks them into (width x height x 4 of the zone's 21 MB
        // free): near the bound, just over it, and the sizes that quit the game.
        {"2048x2048 loads", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 2048, 2048)); },
         Severity::Warning, "", ""},
        {"2345x2345 loads", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 2345, 2345)); },
         Severity::Warning, torso, "resamples it to 2048x2048 and it looks blurred"},
        {"2400x2400 over the zone", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 2400, 2400)); },
         Severity::Error, torso, "23040000 bytes of its memory zone, more than the 21 MB free"},
        {"3000x3000 quits the game", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 3000, 3000)); },
         Severity::Error, torso, "36000000 bytes of its memory zone"},
        {"4096x4096 quits the game", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 32, 4096, 4096)); },
         Severity::Error, torso, "the whole game quits"},
        {"run-length 3000x3000", [&](const GameFixture& g) { g.write(torso, tgaBytes(10, 24, 3000, 3000)); },
         Severity::Error, torso, "the whole game quits"},
        {"PNG by its inflated rows too",
         [&](const GameFixture& g) {
             g.remove(torso);
             // 2290x2290x4 is 20,976,400 bytes, less than the 2345 case that loads, yet this PNG
             // is expected to quit the game, because its size is judged by what its rows inflate
             // to.
             g.write(kFolder + "/torso.png", fl::test::pngBytes(2290, 2290));
         },
         Severity::Error, kFolder + "/torso.png", "the whole game quits"},
        {"wide but a power of two", [&](const GameFixture& g) { g.write(torso, tgaBytes(2, 24, 4096, 64)); },
         Severity::Warning, torso, "over 2048 on a side"},
        {"image path with a leading slash",
         [&](const GameFixture& g) {
             // A leading '/' and a leading '\' are both dropped from a .skin value: torso.tga is
             // still found and judged by its size, so no missing-image error appears.
             g.write(upper, "u_torso,/models/players/tst/torso.tga\nu_arm,\\models/players/tst/torso.tga\n");
             g.write(torso, tgaBytes(2, 24, 100, 64));
         },
         Severity::Warning, torso, "resamples it to 64x64"},
        {"path over 63 characters",
         [&](const GameFixture& g) {
             // The image path in this .skin line is 66 characters long, over the 63 the game
             // takes.
             g.write(upper,
                     "u_torso,models/players/tst/a_very_long_name_for_a_picture_that_goes_on.tga\nu_arm,models/players/"
                     "tst/torso.tga\n");
         },
         Severity::Error, "models/players/tst/a_very_long_name_for_a_picture_that_goes_on.tga", "longer than 63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so breaks never add up.
        const GameFixture game;
        c.breakIt(game);
        const auto findings = beyondTeams(checkGood(game));
        if (c.rule.empty())
            EXPECT_TRUE(findings.empty()) << describe(findings);
        else
            EXPECT_TRUE(has(findings, c.severity, c.file, c.rule)) << describe(findings);
        // A case expected as a warning must leave no error beside it.
        if (c.severity == Severity::Warning)
            EXPECT_FALSE(fl::hasErrors(findings)) << describe(findings);
    }
}

TEST(CheckSkin, AShaderTheScriptsDefineIsNoImagePath)
{
    const GameFixture game;
    // A shader script defining models/players/tst/glow, whose only stage maps glow_map.tga.
    game.write("scripts/tst.shader",
               "models/players/tst/glow\n{\n\t{\n\t\tmap models/players/tst/glow_map.tga\n\t}\n}\n");
    // The skin names the shader, not an image file; no glow image exists, and the check follows
    // the shader's stage instead.
    game.write(kFolder + "/upper_good.skin", "u_torso,models/players/tst/glow\nu_arm,models/players/tst/torso.tga\n");
    auto findings = beyondTeams(checkGood(game));
    // Its picture is checked instead: without it the engine refuses the shader.
    EXPECT_TRUE(has(findings, Severity::Error, "models/players/tst/glow_map.tga",
                    "no image is found for a stage of the shader models/players/tst/glow (scripts/tst.shader)"))
        << describe(findings);
    // Once the stage's picture exists, the shader path raises nothing.
    game.write(kFolder + "/glow_map.tga", fl::test::tgaBytes(2, 32, 8, 8));
    findings = beyondTeams(checkGood(game));
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// The engine looks for a shader of a .skin line's name before an image of it, so a script may
// take an existing image's place (as the wizard's own script for the model's effects does); a
// shader it refuses, or one whose stage image it cannot find, draws its default shader instead.
TEST(CheckSkin, ShadersAreCheckedAsTheRendererParsesThem)
{
    // Each case writes a shader of this name into scripts/good.shader, so it stands in for the
    // skin's torso image.
    const std::string name = "models/players/tst/torso";
    const struct {
        const char* name;
        std::string stages;
        std::string file;
        std::string rule; // "" when clean
    } cases[] = {
        {"the model's effects for the skin's image",
         "\tcull disable\n\t{\n\t\tmap " + name
             + ".tga\n\t\tblendfunc blend\n\t\trgbGen lightingDiffuse\n\t}\n"
               "\t{\n\t\tmap $whiteimage\n\t\tblendfunc gl_src_alpha gl_one\n\t\talphaGen lightingSpecular\n\t}\n",
         "", ""},
        {"a stage image missing", "\t{\n\t\tmap models/players/tst/gone.tga\n\t}\n", "models/players/tst/gone.tga",
         "no image is found for a stage of the shader " + name},
        {"an animMap frame missing", "\t{\n\t\tanimMap 2 " + name + ".tga models/players/tst/gone.tga\n\t}\n",
         "models/players/tst/gone.tga", "no image is found"},
        {"an unknown stage keyword", "\t{\n\t\tmap " + name + ".tga\n\t\tshine\n\t}\n", "scripts/good.shader",
         "the engine cannot read the shader " + name + " (unknown parameter 'shine')"},
        {"no stages", "\tcull none\n", "scripts/good.shader", "(it has no stages)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameFixture game;
        // The script is the name, a brace, the case's stages and a closing brace; parse faults are
        // reported against the script's path.
        game.write("scripts/good.shader", name + "\n{\n" + c.stages + "}\n");
        const auto findings = beyondTeams(checkGood(game));
        if (c.rule.empty())
            EXPECT_TRUE(findings.empty()) << describe(findings);
        else
            EXPECT_TRUE(has(findings, Severity::Error, c.file, c.rule)) << describe(findings);
    }
}

TEST(CheckSkin, AModelTheGameDoesNotHaveIsOneError)
{
    const GameFixture game;
    // An unknown model gives one error for its folder and nothing about the skin's files.
    const auto findings = fl::checkSkin(fl::GameFileSystem({game.folder()}), "nobody", "good");
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_TRUE(has(findings, Severity::Error, "models/players/nobody", "no player model nobody"));
}

TEST(CheckSkinName, RefusesWhatAPlayersSettingsCannotCarry)
{
    const struct {
        std::string skin;
        std::string rule; // empty: no finding
    } cases[] = {
        {"Fenner-wiz_2", ""},
        {"Night Ops", "a blank"},
        {"a;b", "a ';'"},
        {"Fx+quit", "a '+'"},
        {"50%", "a '%'"},
        {"say\"", "a '\"'"},
        {"tab\there", "a control character"},
        {"caf\xc3\xa9", "outside ASCII"},
        {"a/b", "a folder separator"},
        {"", "has no name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        // Each refused character gives exactly one error, filed under model/skin.
        const auto findings = fl::checkSkinName("major", c.skin);
        if (c.rule.empty()) {
            EXPECT_TRUE(findings.empty()) << describe(findings);
        } else {
            ASSERT_EQ(findings.size(), 1u) << describe(findings);
            EXPECT_TRUE(has(findings, Severity::Error, "major/" + c.skin, c.rule)) << describe(findings);
        }
    }
}

TEST(CheckSkinName, TheLongestNameFillsTheEnginesPathExactly)
{
    // models/players/major/upper_<skin>.skin is 32 characters and the skin.
    EXPECT_EQ(fl::longestSkinName("major"), 31u);
    // A 30-character model: 15 + 30 + 7 + 5 = 57 fixed characters leave 6 of 63, and with 36
    // characters the fixed part is already 63, leaving 0.
    EXPECT_EQ(fl::longestSkinName(std::string(30, 'm')), 6u);
    EXPECT_EQ(fl::longestSkinName(std::string(36, 'm')), 0u);
    EXPECT_TRUE(fl::checkSkinName("major", std::string(31, 's')).empty());
    const auto findings = fl::checkSkinName("major", std::string(32, 's'));
    // One character over the limit gives one finding, whose remedy quotes the limit.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].rule.find("too long for this model"), std::string::npos);
    EXPECT_EQ(findings[0].fix, "use at most 31 characters for the major model");
}

// One broken-bot case, applied after addBot() to a fresh fixture.
struct BrokenBot {
    const char* name;
    std::function<void(const GameFixture&)> breakIt;
    Severity severity;
    std::string file;
    std::string rule;
    // Found only when the bot is named, as the wizard names the bot it made: unnamed, a bot whose
    // entry wears another skin is that skin's.
    bool onlyNamed = false;
};

TEST(CheckBot, EachFaultIsFound)
{
    {
        // No bot files at all is no fault, and the default bot from addBot() is faultless.
        const GameFixture game;
        EXPECT_TRUE(fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good").empty())
            << "no bot, nothing to say";
        game.addBot();
        const auto findings = fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good");
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
    const std::string list = "scripts/good.bot";
    const std::string readme = kFolder + "/readme_good.txt";
    const std::vector<BrokenBot> cases{
        {"missing file", [](const GameFixture& g) { g.remove("botfiles/bots/good_i.c"); }, Severity::Error,
         "botfiles/bots/good_i.c", "the bot's file is missing"},
        {"no entry", [&](const GameFixture& g) { g.remove(list); }, Severity::Error, list, "Bot 'good' not defined"},
        {"entry only in the readme",
         [&](const GameFixture& g) {
             g.remove(list);
             // The entry exists only as text in the skin's readme, not in a script under scripts/:
             // a warning against the readme.
             g.write(readme,
                     "Skin: good\r\n\r\nThis skin is bot enabled.\r\n{\r\nname        good\r\nmodel       tst/good\r\n"
                     "aifile bots/good_c.c\r\n}\r\n");
         },
         Severity::Warning, readme, "only in the readme"},
        {"unquoted blank",
         [&](const GameFixture& g) { g.write(list, "{\nname Night Ops\nmodel tst/good\naifile bots/good_c.c\n}\n"); },
         Severity::Error, list, "the game reads only \"Night\" and knows no bot \"Night Ops\""},
        {"entry for another skin",
         [&](const GameFixture& g) { g.write(list, "{\nname good\nmodel tst/other\naifile bots/good_c.c\n}\n"); },
         Severity::Error, list, "no bot entry wears tst/good", true},
        {"unbalanced entry", [&](const GameFixture& g) { g.write(list, "{\nname good\nmodel tst/good\n"); },
         Severity::Error, list, "does not parse"},
        {"aifile missing",
         [&](const GameFixture& g) { g.write(list, "{\nname good\nmodel tst/good\naifile bots/gone_c.c\n}\n"); },
         Severity::Error, list, "botfiles/bots/gone_c.c is not in the game"},
        {"chat name not in the chat file",
         [](const GameFixture& g) { g.write("botfiles/bots/good_t.c", "chat \"someone\"\n{\n}\n"); }, Severity::Error,
         "botfiles/bots/good_t.c", "has no chat \"good\""},
        {"bot list too large",
         [&](const GameFixture& g) {
             // The entry is followed by a comment of 8200 characters, making the script longer
             // than the 8191 the rule names.
             g.write(list,
                     "{\nname good\nmodel tst/good\naifile bots/good_c.c\n}\n// " + std::string(8200, 'x') + "\n");
         },
         Severity::Error, list, "reads none over 8191"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameFixture game;
        game.addBot();
        c.breakIt(game);
        // Each case is checked twice: with the bot named "good", and with an empty name, which
        // leaves the checker to find the skin's bot through the entries.
        for (const char* bot : {"good", ""}) {
            SCOPED_TRACE(std::string("bot named \"") + bot + "\"");
            const auto findings = fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good", bot);
            if (!*bot && c.onlyNamed) {
                EXPECT_TRUE(findings.empty()) << describe(findings);
                continue;
            }
            EXPECT_TRUE(has(findings, c.severity, c.file, c.rule)) << describe(findings);
            if (c.severity == Severity::Warning)
                EXPECT_FALSE(fl::hasErrors(findings)) << describe(findings);
        }
    }
}

// A skin's bot may carry a name of its own; another skin's bot of the skin's name is not this
// skin's to mend.
TEST(CheckBot, JudgesOnlyTheSkinsOwnBot)
{
    {
        SCOPED_TRACE("another skin's bot of the skin's name");
        const GameFixture game;
        // A bot named like the skin but wearing sarge/good belongs to sarge's skin: tst/good's bot
        // check says nothing and its skin check has no errors.
        game.addBot("good", "sarge/good");
        EXPECT_TRUE(fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good").empty());
        const auto findings = fl::checkSkin(fl::GameFileSystem({game.folder()}), "tst", "good");
        EXPECT_FALSE(fl::hasErrors(findings)) << describe(findings);
        // The sarge skin's own check still judges it.
        game.remove("botfiles/bots/good_w.c");
        // The same missing file is an error when sarge/good is checked.
        EXPECT_TRUE(has(fl::checkBot(fl::GameFileSystem({game.folder()}), "sarge", "good"), Severity::Error,
                        "botfiles/bots/good_w.c", "the bot's file is missing"));
    }
    {
        SCOPED_TRACE("the skin's bot under a name of its own, beside another skin's bot of the skin's name");
        const GameFixture game;
        game.addBot("good", "sarge/good");
        game.addBot("Goodbot");
        const fl::GameFileSystem files({game.folder()});
        // Unnamed, the check finds Goodbot through its entry wearing tst/good and ignores the
        // other bot named good.
        EXPECT_TRUE(fl::checkBot(files, "tst", "good").empty()) << describe(fl::checkBot(files, "tst", "good"));
        EXPECT_TRUE(fl::checkBot(files, "tst", "good", "Goodbot").empty());
        game.remove("botfiles/bots/Goodbot_t.c");
        for (const char* bot : {"Goodbot", ""}) {
            // With Goodbot's chat file gone, both the named and the unnamed check report it.
            EXPECT_TRUE(has(fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good", bot), Severity::Error,
                            "botfiles/bots/Goodbot_t.c", "the bot's file is missing"))
                << bot;
        }
    }
    {
        SCOPED_TRACE("an entry whose name differs from its files'");
        const GameFixture game;
        game.addBot();
        // An entry named "Good One" whose aifile is good_c.c is faultless: the entry's name need
        // not match its files' names.
        game.write("scripts/good.bot", "{\nname \"Good One\"\nmodel tst/good\naifile bots/good_c.c\n}\n");
        const auto findings = fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good");
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
    {
        SCOPED_TRACE("the skin's bot in the game's bots.txt");
        const GameFixture game;
        game.addBot("Goodbot");
        game.remove("scripts/Goodbot.bot");
        // bots.txt holds two entries; the second wears tst/good, so it is the skin's bot, and its
        // aifile names a missing file.
        game.write("scripts/bots.txt",
                   "{\nname Sarge\nmodel sarge\naifile bots/sarge_c.c\n}\n{\nname Goodbot\nmodel tst/good\naifile "
                   "bots/gone_c.c\n}\n");
        EXPECT_TRUE(has(fl::checkBot(fl::GameFileSystem({game.folder()}), "tst", "good"), Severity::Error,
                        "scripts/bots.txt", "botfiles/bots/gone_c.c is not in the game"));
    }
}

TEST(GameBots, EveryBotListTheGameReadsLooseAndInPk3s)
{
    const GameFixture game;
    // bots.txt has two entries, one with a quoted name holding a blank; broken.bot never closes
    // its brace.
    game.write("scripts/bots.txt", "{\nname Sarge\nmodel sarge\n}\n{\nname \"Night Ops\"\nmodel tst/night\n}\n");
    game.addBot("rusty", "sarge/rusty");
    game.write("scripts/broken.bot", "{\nname Broken\n");
    // A PK3 with a folder entry and one .bot script; gameBots reports the list path inside it and
    // the PK3's file name.
    game.write("pak9.pk3",
               fl::test::rawZip({{"scripts/", ""}, {"scripts/packed.bot", "{\nname Packed\nmodel kyonshi/red\n}\n"}}));
    const auto bots = fl::gameBots(fl::GameFileSystem({game.folder()}));
    std::vector<std::string> seen;
    for (const auto& bot : bots)
        seen.push_back(bot.name + " | " + bot.model + " | " + bot.list + " | " + bot.pk3);
    // bots.txt first, as the game reads it; a list that does not parse gives nothing.
    ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "Sarge | sarge | scripts/bots.txt | ");
    EXPECT_EQ(seen[1], "Night Ops | tst/night | scripts/bots.txt | ");
    // The order of the last two is not fixed by the test, so they are sorted before comparing.
    std::sort(seen.begin() + 2, seen.end());
    EXPECT_EQ(seen[2], "Packed | kyonshi/red | scripts/packed.bot | pak9.pk3");
    EXPECT_EQ(seen[3], "rusty | sarge/rusty | scripts/rusty.bot | ");
}

TEST(CheckPk3Layout, FindsWhatTheGameCannotRead)
{
    using fl::test::RawZipEntry;
    // Folder entries for every level down to the skin's one file: the layout the check accepts.
    const std::vector<RawZipEntry> good{
        {"models/", ""}, {"models/players/", ""}, {"models/players/tst/", ""}, {"models/players/tst/a.skin", "x"}};
    // A copy of the good layout plus one more entry, packed by rawZip.
    const auto withFile = [&](RawZipEntry entry) {
        auto entries = good;
        entries.push_back(std::move(entry));
        return fl::test::rawZip(entries);
    };
    // rawZip writes method and flags as given over plain bytes, so method 12 and flag 1 mark
    // entries as compressed or encrypted; "cut short" keeps 80 bytes and loses the end record.
    const struct {
        const char* name;
        std::string bytes;
        Severity severity;
        std::string file;
        std::string rule;
    } cases[] = {
        {"bzip2", withFile({"models/players/tst/b.tga", "x", 12}), Severity::Error, "p.pk3: models/players/tst/b.tga",
         "method 12"},
        {"encrypted", withFile({"models/players/tst/b.tga", "x", 0, 1}), Severity::Error,
         "p.pk3: models/players/tst/b.tga", "encrypted"},
        {"zip64 extra", withFile({"models/players/tst/b.tga", "x", 0, 0, true}), Severity::Error,
         "p.pk3: models/players/tst/b.tga", "zip64"},
        {"backslashes", withFile({"models\\players\\tst\\b.tga", "x"}), Severity::Warning, "p.pk3",
         "1 entry uses '\\' between folders (models\\players\\tst\\b.tga): the game reads them, but its folder "
         "listings miss them, so the player menu does not offer the skin"},
        {"dot dot", withFile({"models/../b.tga", "x"}), Severity::Error, "p.pk3: models/../b.tga", "\"..\""},
        {"no folder entry", withFile({"scripts/b.bot", "x"}), Severity::Warning, "p.pk3",
         "no folder entries for scripts/"},
        {"no zip", "just text, no archive", Severity::Error, "p.pk3", "no zip archive the game loads"},
        {"cut short", fl::test::rawZip(good).substr(0, 80), Severity::Error, "p.pk3", "no zip archive the game loads"},
    };
    // The good layout itself gives no finding.
    EXPECT_TRUE(fl::checkPk3LayoutBytes(fl::test::rawZip(good), "p.pk3").empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto findings = fl::checkPk3LayoutBytes(c.bytes, "p.pk3");
        EXPECT_TRUE(has(findings, c.severity, c.file, c.rule)) << describe(findings);
        if (c.severity == Severity::Warning)
            EXPECT_FALSE(fl::hasErrors(findings)) << describe(findings);
    }
}

// A name the game refuses or can never look up is one error, shown at a bounded length, and its
// folders are not asked for again in the warning about folder entries.
TEST(CheckPk3Layout, ANameTheGameCannotUseIsOneBoundedFinding)
{
    using fl::test::RawZipEntry;
    std::string deep;
    // 1000 levels of "d/" and then "x.tga": 2000 + 5 = 2005 characters.
    for (int i = 0; i < 1000; ++i)
        deep += "d/";
    deep += "x.tga";
    const struct {
        const char* name;
        std::string entry;
        std::string rule;
    } cases[] = {
        {"a leading '/'", "/models/players/x.tga", "leading separator"},
        {"a drive", "c:/models/x.tga", "':'"},
        {"a way up", "../models/players/x.tga", "\"..\""},
        {"a way up inside", "models/../../x/y.tga", "\"..\""},
        {"a name of 2005 characters", deep, "2005 characters long, over the game's 63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // models/ and models/players/ have entries, and the bad name's other folders are not asked
        // for again, so one finding remains.
        const std::vector<RawZipEntry> entries{{"models/", ""}, {"models/players/", ""}, {c.entry, "x"}};
        const auto findings = fl::checkPk3LayoutBytes(fl::test::rawZip(entries), "p.pk3");
        ASSERT_EQ(findings.size(), 1u) << describe(findings).substr(0, 2000);
        EXPECT_EQ(findings[0].severity, Severity::Error);
        EXPECT_NE(findings[0].rule.find(c.rule), std::string::npos) << findings[0].rule;
        // The printed line stays within 300 characters even for the 2005-character name.
        EXPECT_LE(findingLine(findings[0]).size(), 300u);
        EXPECT_EQ(findings[0].file.compare(0, 7, "p.pk3: "), 0);
    }

    // Many folders without entries: the warning names a few and counts the rest.
    std::vector<RawZipEntry> many;
    // 500 entries, each in its own folder without a folder entry.
    for (int i = 0; i < 500; ++i)
        many.push_back({"folder" + std::to_string(i) + "/a.txt", "x"});
    const auto findings = fl::checkPk3LayoutBytes(fl::test::rawZip(many), "p.pk3");
    ASSERT_EQ(findings.size(), 1u) << describe(findings).substr(0, 2000);
    // 500 folders with 490 counted leaves ten named in the text.
    EXPECT_NE(findings[0].rule.find("and 490 more"), std::string::npos) << findings[0].rule;
    EXPECT_LE(findingLine(findings[0]).size(), 400u);
}

// Only the directory and the entries' headers are read: a PK3 larger than anything the checker
// would hold in memory is checked all the same. The file is sparse, so it takes no disk space.
TEST(CheckPk3Layout, ReadsTheDirectoryNotTheWholeFile)
{
    const fl::test::TempDir dir;
    const std::string path = dir.path() + "/big.pk3";
    const std::string small =
        fl::test::rawZip({{"models/", ""}, {"models/players/", ""}, {"models/players/a.txt", "x"}});
    // The same zip with 3 GB of stored data moved in front of its directory: each header's offsets
    // and the end record's directory offset shift by that much.
    constexpr std::uint64_t kGap = std::uint64_t{3} << 30;
    // The end record finishes with the directory offset's four bytes and a two-byte comment
    // length; the small archive's offset fits in the low two bytes read here.
    const auto directoryAt = static_cast<std::size_t>(static_cast<unsigned char>(small[small.size() - 6])
                                                      | (static_cast<unsigned char>(small[small.size() - 5]) << 8));
    // The central directory and the end record, which move past the gap.
    std::string tail = small.substr(directoryAt);
    const auto put32 = [](std::string& bytes, std::size_t at, std::uint64_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // put32 writes little-endian; the new directory offset is the old one plus the gap.
    put32(tail, tail.size() - 6, directoryAt + kGap);
    {
        std::ofstream out(path, std::ios::binary);
        out << small.substr(0, directoryAt);
        // Seeking past the written end leaves a hole that the file system need not store; it reads
        // back as zero bytes.
        out.seekp(static_cast<std::streamoff>(directoryAt + kGap));
        out << tail;
        ASSERT_TRUE(out.good());
    }
    // The entries themselves stay at the front, so their local headers are where the directory says.
    const auto findings = fl::checkPk3Layout(path);
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// The skin's files packed with their folders, checked over a game folder that has only the model.
std::string packSkin(const GameFixture& game, const fl::test::TempDir& out, const std::string& skip = "")
{
    // Folder entries come first; skip leaves one file out and names the archive skin_broken.pk3
    // instead.
    fl::test::ZipEntries entries{{"models/", ""}, {"models/players/", ""}, {"models/players/tst/", ""}};
    for (auto& file : game.skinFiles()) {
        if (file.first != skip)
            entries.push_back(std::move(file));
    }
    return fl::test::writeZip(out.path() + (skip.empty() ? "/skin_good.pk3" : "/skin_broken.pk3"), entries);
}

// The model's own files into the game folder's pak0.pk3, as a stock game has them.
void packModel(const GameFixture& game)
{
    // Each model file is read, packed into pak0.pk3 and removed, so the model exists only inside
    // the game's PK3.
    fl::test::ZipEntries entries{{"models/", ""}, {"models/players/", ""}, {"models/players/tst/", ""}};
    for (const char* name :
         {"lower.md3", "upper.md3", "head.md3", "lower_default.skin", "upper_default.skin", "head_default.skin"}) {
        const std::string path = kFolder + "/" + name;
        std::ifstream in(game.folder() + "/" + path, std::ios::binary);
        // istreambuf_iterator reads the whole file as bytes, and binary mode keeps its line ends.
        entries.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
        game.remove(path);
    }
    fl::test::writeZip(game.folder() + "/pak0.pk3", entries);
}

TEST(CheckPk3, ChecksTheSkinsItHoldsOverTheGamesPk3sOnly)
{
    const GameFixture game;
    const fl::test::TempDir out;
    const std::string pk3 = packSkin(game, out);
    const std::string broken = packSkin(game, out, kFolder + "/torso.tga");
    packModel(game);
    for (const auto& file : game.skinFiles()) {
        if (file.first != kFolder + "/torso.tga")
            game.remove(file.first);
    }
    game.remove(kFolder + "/torso.tga");
    // The checked PK3 lies outside the game folder; exactly two findings remain, both of the kinds
    // beyondTeams drops.
    auto findings = fl::checkPk3({game.folder()}, pk3);
    EXPECT_TRUE(beyondTeams(findings).size() == 0 && findings.size() == 2) << describe(findings);

    // A player who adds the PK3 has neither the author's loose files nor an older PK3 of the same
    // name, which it replaces: the texture missing from the PK3 is missing in the game.
    game.write(kFolder + "/torso.tga", fl::test::tgaBytes(2, 32, 16, 16));
    fl::test::writeZip(game.folder() + "/skin_broken.pk3",
                       {{kFolder + "/torso.tga", fl::test::tgaBytes(2, 32, 16, 16)}});
    findings = fl::checkPk3({game.folder()}, broken);
    EXPECT_TRUE(has(findings, Severity::Error, kFolder + "/torso.tga", "no image is found")) << describe(findings);
    // Another PK3 of the game is the game's: it counts.
    fl::test::writeZip(game.folder() + "/pak1.pk3", {{kFolder + "/torso.tga", fl::test::tgaBytes(2, 32, 16, 16)}});
    findings = fl::checkPk3({game.folder()}, broken);
    EXPECT_FALSE(fl::hasErrors(findings)) << describe(findings);

    // An archive with only a readme holds no skin files: one error against its own path.
    const std::string empty = fl::test::writeZip(out.path() + "/empty.pk3", {{"readme.txt", "hello"}});
    findings = fl::checkPk3({game.folder()}, empty);
    EXPECT_TRUE(has(findings, Severity::Error, empty, "holds no skin")) << describe(findings);
}

// Ten skins over one model: the model is read for the first and its fault told once, not once a
// skin; every skin is still checked against it.
TEST(CheckPk3, ReadsEachModelOnceForAllItsSkins)
{
    const GameFixture game;
    // head.md3 is written as bytes too short to be a model before packModel puts it into pak0.pk3.
    game.write(kFolder + "/head.md3", "IDP3 cut short");
    packModel(game);
    const fl::test::TempDir out;
    fl::test::ZipEntries entries{{"models/", ""}, {"models/players/", ""}, {"models/players/tst/", ""}};
    std::string icon;
    for (auto& file : game.skinFiles()) {
        // Paths without "good" are the three shared pictures; the icon's bytes are kept for reuse
        // by each of the ten skins.
        if (file.first.find("good") == std::string::npos)
            entries.push_back(file); // the pictures, shared by every skin
        else if (file.first.find("icon_") != std::string::npos)
            icon = file.second;
    }
    // Ten skins, s0 to s9, with the same parts, each upper skin naming u_tail.
    for (int i = 0; i < 10; ++i) {
        const std::string skin = "s" + std::to_string(i);
        entries.push_back({kFolder + "/lower_" + skin + ".skin", "l_legs,models/players/tst/legs.tga\n"});
        // The upper part names a surface that the model does not have.
        entries.push_back({kFolder + "/upper_" + skin + ".skin",
                           "u_torso,models/players/tst/torso.tga\nu_arm,models/players/tst/torso.tga\nu_tail,x.tga\n"});
        entries.push_back({kFolder + "/head_" + skin + ".skin", "h_head,models/players/tst/head.tga\n"});
        entries.push_back({kFolder + "/icon_" + skin + ".tga", icon});
    }
    const std::string pk3 = fl::test::writeZip(out.path() + "/skins.pk3", entries);
    const auto findings = fl::checkPk3({game.folder()}, pk3);
    const auto count = [&](const std::string& rule) {
        return std::count_if(findings.begin(), findings.end(),
                             [&](const Finding& f) { return f.rule.find(rule) != std::string::npos; });
    };
    // The broken head part is reported once for the model, and the u_tail warning once per skin,
    // ten in all.
    EXPECT_EQ(count("the model's part cannot be read"), 1) << describe(findings);
    EXPECT_EQ(count("the name u_tail is no surface of the upper part"), 10) << describe(findings);
}

// An archiver that writes '\' between folders: the engine opens the entries, only its listings
// (the player menu) miss them.
TEST(CheckPk3, EntriesNamedWithBackslashesAreTheSkinWithOneWarning)
{
    const GameFixture game;
    std::vector<fl::test::RawZipEntry> entries;
    for (auto& file : game.skinFiles()) {
        // Every '/' in the seven game paths becomes '\', and no folder entries are written.
        std::replace(file.first.begin(), file.first.end(), '/', '\\');
        entries.push_back({file.first, file.second});
    }
    packModel(game);
    for (const auto& file : game.skinFiles())
        game.remove(file.first);
    const std::string pk3 = game.write("skin_good.pk3", fl::test::rawZip(entries));
    const auto findings = fl::checkPk3({game.folder()}, pk3);
    EXPECT_FALSE(fl::hasErrors(findings)) << describe(findings);
    // One warning counts all seven entries, and skinsInPk3 still finds tst/good among them.
    EXPECT_TRUE(has(findings, Severity::Warning, pk3, "7 entries use '\\' between folders")) << describe(findings);
    EXPECT_EQ(fl::skinsInPk3(fl::Pk3(pk3)), (std::vector<fl::SkinRef>{{"tst", "good"}}));
}

TEST(CheckPk3, FindsTheSkinsByTheirFilesButNotTheirTeamVariants)
{
    const fl::test::TempDir out;
    const std::string pk3 = fl::test::writeZip(out.path() + "/s.pk3", {{"models/players/Tst/Upper_Good.skin", "x"},
                                                                       {"models/players/tst/upper_good_red.skin", "x"},
                                                                       {"models/players/tst/icon_other.tga", "x"},
                                                                       {"models/players/tst/good/head_blue.skin", "x"},
                                                                       {"models/players/tst/lower_default.skin", "x"},
                                                                       {"models/players/tst/lower_good.skin", "x"}});
    // The team variants upper_good_red.skin and good/head_blue.skin add no skin. icon_other.tga
    // and lower_default.skin name the skins other and default, and Upper_Good in folder Tst and
    // lower_good are one skin, tst/good.
    const auto skins = fl::skinsInPk3(fl::Pk3(pk3));
    // In the PK3's name order, each once ignoring case, spelled as first met.
    const std::vector<fl::SkinRef> expected{{"tst", "other"}, {"tst", "default"}, {"tst", "good"}};
    EXPECT_EQ(skins, expected);
}

TEST(CheckTool, PrintsOneLinePerFindingASummaryAndItsStatus)
{
    const GameFixture game;
    // runCheck writes findings to one stream and usage text to the other; the lambda keeps both
    // and returns the exit status.
    const auto run = [&](const std::vector<std::string>& args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int status = fl::runCheck(args, o, e);
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out, err;
    // Only warnings gives status 0, with a summary line of the counts after the findings.
    EXPECT_EQ(run({game.folder(), "tst/good"}, out, err), 0) << err;
    EXPECT_NE(out.find("warning: models/players/tst/good: no red team variant"), std::string::npos) << out;
    EXPECT_NE(out.find("\ntst/good: 0 errors, 3 warnings\n"), std::string::npos) << out;

    game.remove(kFolder + "/torso.tga");
    // One error makes the status 1, and the summary counts it in the singular.
    EXPECT_EQ(run({game.folder(), "tst/good"}, out, err), 1) << err;
    EXPECT_NE(out.find("error: models/players/tst/torso.tga: no image is found for this path, nor under another image "
                       "extension: the part is not drawn \u2014 put the image"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("tst/good: 1 error, 3 warnings\n"), std::string::npos) << out;

    EXPECT_EQ(run({"--help"}, out, err), 0);
    EXPECT_NE(out.find("usage: fennerlode-check GAME_FOLDER MODEL/SKIN"), std::string::npos);
    // No arguments, one argument, a skin without a slash, a missing folder or an extra argument:
    // status 2, with usage text on the error stream.
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {game.folder()},
                                                                  {game.folder(), "noslash"},
                                                                  {game.folder() + "/nothere", "tst/good"},
                                                                  {game.folder(), "a", "b"}}) {
        EXPECT_EQ(run(args, out, err), 2);
        EXPECT_NE(err.find("usage:"), std::string::npos) << err;
    }
    // A PK3 that is no archive: the finding says so, it is no wrong use.
    const std::string junk = game.write("junk.pk3", "not a zip");
    // A PK3 path in place of MODEL/SKIN is checked as an archive; a broken one is a finding with
    // status 1.
    EXPECT_EQ(run({game.folder(), junk}, out, err), 1) << err;
    EXPECT_NE(out.find("no zip archive the game loads"), std::string::npos) << out;
}

} // namespace

TEST(CheckSkin, HostilePicturesCostABoundedDecodeAndKeepTheirSizeFindings)
{
    // Each texture found as a JPEG (the engine's other extension for a .tga path) whose last scan
    // is repeated 480 times: every repeat a pass over the picture, as in the engine.
    const std::string endless = fl::test::withRepeatedLastScan(fl::test::jpegBytes(1024, 1024, true), 480);
    std::string huge = endless;
    // The progressive frame header: after its two-byte marker come a two-byte length and a
    // one-byte precision, so five bytes on lie the 16-bit height and width that the next line
    // rewrites.
    const std::size_t frame = huge.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, std::string("\x10\x00\x10\x00", 4)); // claims 4096x4096

    GameFixture game;
    // The .tga images go, so the lookup under another image extension finds the JPEGs.
    for (const char* name : {"legs", "torso", "head"})
        game.remove(kFolder + "/" + name + ".tga");
    game.write(kFolder + "/legs.jpg", endless);
    game.write(kFolder + "/torso.jpg", endless);
    game.write(kFolder + "/head.jpg", huge);
    const auto findings = beyondTeams(checkGood(game));
    SCOPED_TRACE(describe(findings));
    for (const char* name : {"legs", "torso"}) {
        const std::string file = kFolder + "/" + name + ".jpg";
        // The repeated scans stop decoding early: a warning, not a read error.
        EXPECT_TRUE(has(findings, Severity::Warning, file, "not decoded to its end"));
        EXPECT_FALSE(has(findings, Severity::Error, file, "cannot read"));
    }
    // Judged by its header, not decoded at all.
    EXPECT_TRUE(has(findings, Severity::Error, kFolder + "/head.jpg", "the whole game quits"));
    // The oversized head is judged from its header alone, so it gets no warning about stopped
    // decoding.
    EXPECT_FALSE(has(findings, Severity::Warning, kFolder + "/head.jpg", "not decoded"));
}
