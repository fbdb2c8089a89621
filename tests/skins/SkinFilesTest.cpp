/*
 * Tests WriteSkinFiles, which writes one <part name>_<skin>.skin file per template part. Each
 * content line starts with a part code and a two-character image selector, and the rest of the
 * line is written with CR LF. Game builds the fixture: the template under cfgfiles, a baseq3
 * folder with an empty walker model folder, and the template already loaded into the state. file
 * reads a written file back and gives "<missing>" when there is none.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

// A start folder with the template and a game folder with an empty model folder.
struct Game {
    TempDir dir{true};
    fl::WizardState state;
    std::string models;

    // The template file and model folder are created before LoadModelTemplate reads ModelCfgPath,
    // which is relative to the TempDir.
    explicit Game(const std::string& templateText)
    {
        dir.write("cfgfiles/walker.cfg", templateText);
        state.Baseq3Path = dir.make("baseq3");
        state.ModelName = "walker";
        state.ModelCfgPath = fl::joinPath("cfgfiles", "walker.cfg");
        models = dir.make("baseq3/models/players/walker");
        fl::LoadModelTemplate(state);
    }

    std::string file(const std::string& name) const { return slurp(fl::joinPath(models, name)); }
};

} // namespace

TEST(SkinFiles, TheWalkerSkinByteForByte)
{
    Game game(fl::readBytes(FL_SOURCE_DIR "/data/cfgfiles/walker.cfg"));
    game.state.SkinName = "red";
    game.state.ImageFile[0] = "red_head.tga";
    game.state.ImageFile[1] = "red_body.tga";
    // For this state, modelFolder resolves to game.models, where the files are read back.
    fl::WriteSkinFiles(game.state, fl::modelFolder(game.state));

    // A line whose selector matches an image code gets that image's file appended to its text, and
    // a "--" line is copied as it is.
    EXPECT_EQ(game.file("head_red.skin"), "headmesh,models/players/walker/red_head.tga\r\nhatmount,\r\n");
    EXPECT_EQ(game.file("upper_red.skin"), "torsomesh,models/players/walker/red_body.tga\r\ngunmount,\r\n");
    EXPECT_EQ(game.file("lower_red.skin"), "legsmesh,models/players/walker/red_body.tga\r\n");
    // Nothing but the three part files is written.
    EXPECT_EQ(std::distance(fs::directory_iterator(game.models), fs::directory_iterator()), 3);
}

TEST(SkinFiles, ContentLineRules)
{
    // HD and hd are different parts, so part codes compare with letter case. ## is a real part
    // code, while the "##" of free image rows never matches a selector.
    Game game(":hdhead\n:HDcaps\n:emempty\n:##hash\n#h1\n#h1\n#b1\n"
              "hd--\n"         // selector "--" alone: an empty line
              "hdh1\n"         // matching selector alone: the bare file name, once per entry
              "hdb\n"          // three characters: nothing
              "hd\n"           // two characters: nothing
              "hdzzno match\n" // selector matching no image: nothing
              "hd##free\n"     // "##" never matches
              "HD--capitals\n" // only the part with code HD
              "hd-- blanks kept \n"
              "##--hash part\n");
    game.state.SkinName = "s";
    game.state.ImageFile[0] = "one.tga";
    game.state.ImageFile[1] = "two.tga";
    // Both h1 entries match the line "hdh1", which gives two lines, one.tga and two.tga; no line
    // selects b1.
    game.state.ImageFile[2] = "three.jpg";
    fl::WriteSkinFiles(game.state, game.models);

    EXPECT_EQ(game.file("head_s.skin"), "\r\none.tga\r\ntwo.tga\r\n blanks kept \r\n");
    EXPECT_EQ(game.file("caps_s.skin"), "capitals\r\n");
    // A part that no line mentions still gets a file, left empty.
    EXPECT_EQ(game.file("empty_s.skin"), "");
    EXPECT_EQ(game.file("hash_s.skin"), "hash part\r\n");
}

TEST(SkinFiles, PartsEndAtTheFirstEmptyCodeAndAfterSixteen)
{
    // The part with an empty code ends the list, so aafirst gets its empty file and bbafter after
    // it gets none.
    std::string text = ":aafirst\n:\n:bbafter\n";
    {
        Game game(text);
        game.state.SkinName = "x";
        fl::WriteSkinFiles(game.state, game.models);
        EXPECT_EQ(game.file("first_x.skin"), "");
        EXPECT_EQ(game.file("after_x.skin"), "<missing>");
    }
    text.clear();
    // Codes run a1..p1 and names p0..p15; all sixteen parts fit, so exactly sixteen files appear.
    for (int i = 0; i < 16; ++i)
        text += ":" + std::string(1, char('a' + i)) + "1p" + std::to_string(i) + "\n";
    Game game(text + "p1--x\n");
    game.state.SkinName = "x";
    fl::WriteSkinFiles(game.state, game.models);
    EXPECT_EQ(std::distance(fs::directory_iterator(game.models), fs::directory_iterator()), 16);
}

TEST(SkinFiles, AnExistingFileIsReplacedUnderItsStoredName)
{
    Game game(":hdhead\nhd--line\n");
    game.state.SkinName = "Red";
    fs::create_directories(game.models);
    // The name head_Red.skin matches HEAD_red.skin once letter case is ignored, so that file is
    // overwritten under its stored name and no second file appears.
    game.dir.write("baseq3/models/players/walker/HEAD_red.skin", "old old old\r\n");
    fl::WriteSkinFiles(game.state, game.models);
    EXPECT_EQ(game.file("HEAD_red.skin"), "line\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(game.models), fs::directory_iterator()), 1);
}

TEST(SkinFiles, AMissingModelFolderThrows)
{
    Game game(":hdhead\n");
    game.state.SkinName = "red";
    // Writing into a model folder that does not exist throws.
    EXPECT_THROW(fl::WriteSkinFiles(game.state, game.models + "/gone"), fl::Error);
}
