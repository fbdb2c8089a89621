/*
 * Tests the template maker and the fennerlode-templates program, which runs in-process through
 * runTemplates. The tests cover makeTemplateLines on parts read from loose .skin or .md3 files,
 * the exact template text, refusals and their reasons, and part codes. Game builds a throwaway
 * game folder; each test writes model files into it, runs the maker or the program, and compares
 * the lines, the report and the exit status, often passing the written .cfg through checkTemplate
 * as well. One test runs the program in a forked child under an alarm, because special files could
 * block it.
 */
#include "fennerlode-templates/RunTemplates.h"
#include "skins/TemplateMaker.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "support/TempDir.h"
#include "support/Md3Builder.h"
#include "templates/TemplateCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fl::test::md3Names;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

// A game folder in a temporary folder, with model folders below models/players.
struct Game {
    // dir is declared first so that it exists when game and cfg are initialised from it; cfg is
    // only a path, left for the program to create.
    TempDir dir;
    std::string game = dir.make("baseq3");
    std::string cfg = fl::joinPath(dir.path(), "cfgfiles");

    std::string model(const std::string& name) const { return fl::joinPath(game, "models", "players", name); }
    fl::GameFileSystem files() const { return fl::GameFileSystem({game}); }
    void write(const std::string& model, const std::string& file, const std::string& bytes) const
    {
        dir.write("baseq3/models/players/" + model + "/" + file, bytes);
    }

    // Runs the program; gives its exit status, its output in out.
    int run(std::vector<std::string> args, std::string& out) const
    {
        // The output comes back as all of standard output followed by all of standard error, not
        // in the order written. "cfgfiles" is the folder the program uses when no CFG_FOLDER is
        // given.
        std::ostringstream o, e;
        const int status = fl::runTemplates(args, "cfgfiles", o, e);
        out = o.str() + e.str();
        return status;
    }
};

fl::ModelPart skinPart(const std::string& name, const std::string& text)
{
    // The part reads as a default skin named after itself, with its entries parsed from text as a
    // .skin file.
    return {name, name + "_default.skin", false, fl::readSkinText(text), {}};
}

// The lines with the program's mark cut from the first one; a template without an intact mark
// for model fails the test.
std::vector<std::string> unmarked(std::vector<std::string> lines, const std::string& model)
{
    EXPECT_TRUE(fl::isProgramMade(lines, model)) << (lines.empty() ? "" : lines[0]);
    if (!lines.empty()) {
        // rfind finds the last " [fl:", so the mark and everything after it are removed, leaving
        // the rest of the first line to compare.
        const auto mark = lines[0].rfind(" [fl:");
        if (mark != std::string::npos)
            lines[0].resize(mark);
    }
    return lines;
}

// Every line, the last one included, ends in CR LF, as the written .cfg must do byte for byte.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

TEST(TemplateMaker, ReadsLooseSkinsIntoATemplate)
{
    Game g;
    // As real skins come: commas missing, a last line without its end, textures in another
    // model's folder, the same texture as .tga and .JPG, a shader that is no texture, a quoted
    // surface name, a surface whose path is missing at the very end.
    g.write("walker", "head_default.skin",
            "h_head,models/players/grism/face.tga\r\nh_eyes models/players/grism/Face.JPG\r\n\r\ntag_head");
    g.write("walker", "Upper_Default.skin",
            "// the body\r\nu_torso,models/players/walker/body.tga\r\n\"u gun\",models/players/walker/gun.tga\r\n"
            "u_cape,null\r\ntag_head,\r\ntag_weapon\r\nu_stump");
    g.write("walker", "lower_default.skin", "l_legs,models/players/walker/body.tga\ntag_torso,\n");
    g.write("walker", "head_red.skin", "h_head,x.tga\r\n");

    // head_red.skin is not a default skin and is ignored. face.tga and Face.JPG count as one
    // texture (image 01), and body.tga, used in upper and lower, shares image 02. Tags and the
    // null shader get "--" instead of an image number. u_stump, whose path is missing at the very
    // end, is dropped, and textures from grism's folder are pointed into walker's.
    const auto parts = fl::readModelParts(g.files(), "walker");
    const std::vector<std::string> expected{
        "// walker: made by fennerlode-templates from head_default.skin, Upper_Default.skin and lower_default.skin in "
            + g.model("walker"),
        ":hehead",
        ":upupper",
        ":lolower",
        "#01head (replaces models/players/grism/face.tga)",
        "#02upper and lower (replaces body.tga)",
        "#03upper (replaces gun.tga)",
        "he01h_head,models/players/walker/",
        "he01h_eyes,models/players/walker/",
        "he--tag_head,",
        "up02u_torso,models/players/walker/",
        "up03\"u gun\",models/players/walker/",
        "up--u_cape,null",
        "up--tag_head,",
        "up--tag_weapon,",
        "lo02l_legs,models/players/walker/",
        "lo--tag_torso,",
    };
    const auto lines = fl::makeTemplateLines("walker", parts);
    EXPECT_EQ(unmarked(lines, "walker"), expected);

    std::string out;
    // The program must write exactly the lines makeTemplateLines gave, joined with CR LF, and the
    // wizard must be able to use them.
    ASSERT_EQ(g.run({g.game, g.cfg}, out), 0) << out;
    EXPECT_EQ(out, "walker: written " + fl::joinPath(g.cfg, "walker.cfg")
                       + " (3 parts, 3 images, from the default skins)\n");
    EXPECT_EQ(slurp(fl::joinPath(g.cfg, "walker.cfg")), crlf(lines));
    EXPECT_EQ(fl::test::checkTemplate(g.model("walker"), "walker", fl::joinPath(g.cfg, "walker.cfg")),
              std::vector<std::string>{});
}

TEST(TemplateMaker, FallsBackToTheSurfacesOfTheModelFiles)
{
    Game g;
    // The empty surface and h_tag_xy, which contains "tag_", are left out. u_rings_1 becomes
    // u_rings, the tag named weapon is dropped, and upper_blue.skin is ignored because it is not a
    // default skin.
    g.write("drow", "head.md3", md3Names({"h_head", "", "h_tag_xy"}));
    g.write("drow", "UPPER.MD3", md3Names({"u_torso", "u_rings_1"}, {"tag_head", "tag_weapon", "weapon"}));
    g.write("drow", "lower.md3", md3Names({"l_legs"}, {"tag_torso"}));
    g.write("drow", "upper_blue.skin", "u_torso,models/players/drow/blue.tga\r\n");

    const std::vector<std::string> expected{
        "// drow: made by fennerlode-templates from head.md3, UPPER.MD3 and lower.md3 in " + g.model("drow"),
        ":hehead",
        ":upupper",
        ":lolower",
        "#01head (all surfaces of head.md3)",
        "#02upper (all surfaces of UPPER.MD3)",
        "#03lower (all surfaces of lower.md3)",
        "he01h_head,models/players/drow/",
        "up02u_torso,models/players/drow/",
        "up02u_rings,models/players/drow/",
        "up--tag_head,",
        "up--tag_weapon,",
        "lo03l_legs,models/players/drow/",
        "lo--tag_torso,",
    };
    // Each .md3 part gets an image of its own, and UPPER.MD3 is found despite its letter case and
    // named as written.
    EXPECT_EQ(unmarked(fl::makeTemplateLines("drow", fl::readModelParts(g.files(), "drow")), "drow"), expected);
    std::string out;
    ASSERT_EQ(g.run({g.game, g.cfg}, out), 0) << out;
    EXPECT_EQ(fl::test::checkTemplate(g.model("drow"), "drow", fl::joinPath(g.cfg, "drow.cfg")),
              std::vector<std::string>{});
}

TEST(TemplateMaker, RefusesModelsNoTemplateCanDescribe)
{
    std::vector<fl::ModelPart> manyParts;
    // 17 parts is one more than a template can hold; at the end, 16 are shown to fit.
    for (int i = 0; i < 17; ++i)
        manyParts.push_back(skinPart("p" + std::to_string(i), "s,a/b.tga"));
    std::string manyTextures;
    for (int i = 0; i < 17; ++i)
        manyTextures += "s" + std::to_string(i) + ",a/t" + std::to_string(i) + ".tga\r\n";

    const struct {
        const char* name;
        std::string model;
        std::vector<fl::ModelPart> parts;
        std::string reason;
    } cases[] = {
        {"17 parts", "m", manyParts, "it has more than 16 parts"},
        {"17 textures", "m", {skinPart("head", manyTextures)}, "its default skins name more than 16 textures"},
        {"a blank in the folder name",
         "my model",
         {skinPart("head", "h,a/b.tga")},
         "the folder name cannot stand in a path of a .skin file"},
        {"a comma in the folder name",
         "a,b",
         {skinPart("head", "h,a/b.tga")},
         "the folder name cannot stand in a path of a .skin file"},
        {"a surface beyond ASCII",
         "m",
         {skinPart("head", "\"caf\xe9\",a/b.tga")},
         "head_default.skin names \"caf\xe9\", which a template cannot hold in ASCII"},
        {"a part name beyond ASCII",
         "m",
         {skinPart("t\xeate", "h,a/b.tga")},
         "the part name of t\xeate_default.skin is not plain ASCII"},
    };
    // Each case must throw fl::Error with exactly the given reason; returning without a throw
    // fails the case.
    for (const auto& c : cases) {
        try {
            fl::makeTemplateLines(c.model, c.parts);
            ADD_FAILURE() << c.name;
        } catch (const fl::Error& error) {
            EXPECT_EQ(error.reason(), c.reason) << c.name;
        }
    }
    // Sixteen of each fit.
    manyParts.pop_back();
    EXPECT_NO_THROW(fl::makeTemplateLines("m", manyParts));
}

TEST(TemplateMaker, PartCodesAreUniqueLettersAndDigits)
{
    // As the expected codes show, a part takes its first two letters while they are free,
    // otherwise its first letter and a counting digit: heel gets h1, h gets h2 and the second he
    // gets h3. Names without a leading letter, #x and -, get p0 and p1.
    const auto lines =
        fl::makeTemplateLines("m", {skinPart("head", "h,a/b.tga"), skinPart("heel", ""), skinPart("h", ""),
                                    skinPart("#x", ""), skinPart("-", ""), skinPart("he", "")});
    std::vector<std::string> codes;
    for (const auto& line : lines) {
        if (line[0] == ':')
            codes.push_back(line.substr(1, 2));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"he", "h1", "h2", "p0", "p1", "h3"}));
}

TEST(TemplateMaker, ReportsEveryModelAndKeepsExistingTemplates)
{
    Game g;
    g.write("walker", "head_default.skin", "h_head,models/players/walker/a.tga\r\n");
    g.write("grism", "skin.tga", "not a model");
    // Four bytes are too few for a model, so broken is refused as cut short; headless lacks
    // head.md3, and many names 17 textures.
    g.write("broken", "head.md3", "IDP3");
    g.write("headless", "upper.md3", md3Names({"u_torso"}));
    g.write("headless", "lower.md3", md3Names({"l_legs"}));
    g.write("many", "head_default.skin", [] {
        std::string text;
        for (int i = 0; i < 17; ++i)
            text += "s,a/t" + std::to_string(i) + ".tga\n";
        return text;
    }());

    std::string out;
    // Exit status 1 reports that a model was skipped. The report lists models in name order, and
    // only walker gets a file.
    EXPECT_EQ(g.run({g.game, g.cfg}, out), 1);
    const std::string players = fl::joinPath(g.game, "models", "players");
    EXPECT_EQ(out, "broken: skipped: the file is cut short or its offsets point outside it ("
                       + fl::joinPath(players, "broken", "head.md3")
                       + ")\n"
                         "grism: skipped: no default skins and no head.md3, upper.md3, lower.md3 (not a player model)\n"
                         "headless: skipped: the model has no head.md3 (models/players/headless/head.md3)\n"
                         "many: skipped: its default skins name more than 16 textures (models/players/many)\n"
                         "walker: written "
                       + fl::joinPath(g.cfg, "walker.cfg") + " (1 part, 1 image, from the default skins)\n");
    EXPECT_EQ(fl::listFolder(g.cfg, false), std::vector<std::string>{"walker.cfg"});

    // A person's template is kept, whatever its letter case, unless --force is given.
    fl::writeBytes(fl::joinPath(g.cfg, "walker.cfg"), "mine");
    // Many.cfg matches the model many only when letter case is ignored, and it is kept even though
    // many would be refused.
    fl::writeBytes(fl::joinPath(g.cfg, "Many.cfg"), "mine too");
    EXPECT_EQ(g.run({g.game, g.cfg}, out), 1);
    EXPECT_NE(out.find("walker: kept " + fl::joinPath(g.cfg, "walker.cfg") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("many: kept " + fl::joinPath(g.cfg, "Many.cfg") + "\n"), std::string::npos) << out;
    EXPECT_EQ(slurp(fl::joinPath(g.cfg, "walker.cfg")), "mine");

    // --force remakes walker, whose template now begins with the program's comment. Many.cfg stays
    // because many is still refused and writes nothing.
    EXPECT_EQ(g.run({"--force", g.game, g.cfg}, out), 1);
    EXPECT_NE(out.find("walker: made anew"), std::string::npos) << out;
    EXPECT_EQ(slurp(fl::joinPath(g.cfg, "walker.cfg")).substr(0, 3), "// ");
    EXPECT_EQ(slurp(fl::joinPath(g.cfg, "Many.cfg")), "mine too");
}

TEST(TemplateMaker, SpecialAndHugeModelFilesAreReportedForWhatTheyAreAndNeverRead)
{
    namespace fs = std::filesystem;
    Game g;
    // upper.md3 and lower.md3 are written as good files, so in each md3 case head.md3 is the only
    // faulty file.
    const auto md3Model = [&](const std::string& model) {
        for (const char* part : {"upper", "lower"})
            g.write(model, std::string(part) + ".md3", md3Names({std::string(part).substr(0, 1) + "_x"}));
    };
    const struct {
        std::string model;
        std::string file;
        std::function<void(const std::string&)> make;
        std::string reason;
    } cases[] = {
        {"fifoskin", "head_default.skin", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "it is not a regular file"},
        {"danglingskin", "head_default.skin", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         "it is a link to a file that does not exist"},
        {"fifomd3", "head.md3", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "it is not a regular file"},
        {"zeromd3", "head.md3", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "it is not a regular file"},
        {"danglingmd3", "head.md3", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         "it is a link to a file that does not exist"},
        // Sparse: the size is there, the bytes are not.
        {"hugemd3", "head.md3",
         [](const std::string& p) {
             // One byte is written, then the file is stretched to 64 MiB plus one byte (67108865
             // bytes) without those bytes being written.
             std::ofstream(p).put('I');
             fs::resize_file(p, (64u << 20) + 1);
         },
         "the file is larger than 64 MB, more than such a file can be"},
    };
    std::string expected;
    for (const auto& c : cases) {
        const std::string folder = g.model(c.model);
        fs::create_directories(folder);
        if (c.file == "head.md3")
            md3Model(c.model);
        const std::string path = fl::joinPath(folder, c.file);
        c.make(path);
        // Each reason carries the full path built here.
        expected += c.model + ": skipped: " + c.reason + " (" + path + ")\n";
    }
    // The lines come in name order.
    std::vector<std::string> lines;
    // The report comes in model name order, so the expected lines are sorted to match.
    std::istringstream sorted(expected);
    for (std::string line; std::getline(sorted, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    expected.clear();
    for (const auto& line : lines)
        expected += line + "\n";

    // In a child with a time limit: a FIFO opened for reading would wait for ever.
    const pid_t child = ::fork();
    // The child writes the status and output to out.txt and leaves with _exit, so the parent's
    // test framework does not run on inside it. If the program blocks, the alarm's signal ends the
    // child and WIFEXITED is false.
    if (child == 0) {
        ::alarm(20);
        std::string out;
        const int status = g.run({g.game, g.cfg}, out);
        std::ofstream(fl::joinPath(g.dir.path(), "out.txt")) << status << "\n" << out;
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the run did not end";
    // The run must end with status 1 and report each file as skipped for its kind.
    EXPECT_EQ(slurp(fl::joinPath(g.dir.path(), "out.txt")), "1\n" + expected);
}

TEST(TemplateMaker, WritesIntoCfgfilesOfTheCurrentFolderByDefault)
{
    Game g;
    g.write("walker", "head_default.skin", "h_head,models/players/walker/a.tga\r\n");
    // No CFG_FOLDER is given, so the template must land in cfgfiles below start's folder.
    TempDir start(true);
    std::string out;
    EXPECT_EQ(g.run({g.game}, out), 0) << out;
    EXPECT_NE(fl::findFile(fl::joinPath(start.path(), "cfgfiles", "walker.cfg")), "");
}

TEST(TemplateMaker, WrongUseIsRefused)
{
    Game g;
    // Usage errors give status 2 and --help gives 0; a folder without player models, or one that
    // does not exist, gives 1. Only the start of the output is compared.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string start;
    } cases[] = {
        {{}, 2, "usage: fennerlode-templates [--force] GAME_FOLDER [CFG_FOLDER]\n"},
        {{"a", "b", "c"}, 2, "usage: "},
        {{"--forse", g.game}, 2, "fennerlode-templates: unknown option --forse\n"},
        {{"--help"}, 0, "usage: "},
        {{g.dir.path(), g.cfg},
         1,
         "fennerlode-templates: the game has no player models: is " + g.dir.path() + " the game folder?"},
        {{fl::joinPath(g.dir.path(), "none"), g.cfg}, 1, "fennerlode-templates: "},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(g.run(c.args, out), c.status) << out;
        EXPECT_EQ(out.substr(0, c.start.size()), c.start);
    }
    // No case creates the cfg folder, not even the ones that reach a game folder.
    EXPECT_FALSE(fl::folderExists(g.cfg));
}
