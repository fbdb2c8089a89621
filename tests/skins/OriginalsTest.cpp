// The model's own textures found through the game's search path, copied out to paint over, and
// images brought in from any folder: nothing is ever replaced.
#include "skins/Originals.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/Zips.h"
#include "game/formats/Tga.h"
#include "skins/ModelTemplate.h"
#include "support/Md3Builder.h"
#include "support/Pictures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace fl;
using fl::test::TempDir;

namespace {

std::string tga(int width, int height, std::uint8_t shade)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width * height * 4), shade);
    return encodeTga(image);
}

// A PNG's signature and header chunk: all a reader needs for the size.
std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    return std::string("\x89PNG\r\n\x1A\n", 8)
           + test::pngChunk("IHDR",
                            test::bigEndian(width) + test::bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5));
}

// The smallest .md3 the game loads: one frame, no tags, one surface with one shader and one
// triangle.
std::string md3(const std::string& surface, const std::string& shader)
{
    test::Md3Data model;
    model.frames[0].name = "frame";
    test::Md3SurfaceData s;
    s.name = surface;
    s.shaders = {shader};
    s.triangles = {{0, 1, 2}};
    s.texCoords.resize(3);
    s.vertices.resize(3);
    model.surfaces.push_back(s);
    return test::md3Bytes(model);
}

const std::string kJpegFile = std::string(FL_SOURCE_DIR) + "/examples/baseq3/models/players/walker/blue_body.jpg";

// A game folder whose model "tiny" lives only in a PK3. Its default skins name face.tga, which
// the game has as face.jpg, and a texture of another model's folder.
class Originals : public ::testing::Test {
protected:
    void SetUp() override
    {
        face = readBytes(kJpegFile);
        shared = tga(8, 4, 0x40);
        pk3Entries = {
            {"models/players/tiny/head_default.skin", "h_head,models/players/tiny/face.tga\ntag_head,\n"},
            {"models/players/tiny/upper_default.skin", "u_torso,models/players/shared/skin.tga\nu_belt,models/players/"
                                                       "tiny/face.tga\nu_cape,models/players/tiny/gone.tga\n"},
            {"models/players/tiny/face.jpg", face},
            {"models/players/shared/skin.tga", shared},
        };
        lines = {":hdhead",
                 ":upupper",
                 "#01head (replaces face.tga)",
                 "#02torso",
                 "#03cape",
                 "hd01h_head,models/players/tiny/",
                 "hd--tag_head,",
                 "up02u_torso,models/players/tiny/",
                 "up01u_belt,models/players/tiny/",
                 "up03u_cape,models/players/tiny/"};
        state.ModelName = "tiny";
        state.SkinName = "red";
        loadModelTemplateLines(state, lines, "tiny.cfg");
        model = game.make("models/players/tiny");
    }

    GameFileSystem openGame()
    {
        fl::test::writeZip(joinPath(game.path(), "pak0.pk3"), pk3Entries);
        return GameFileSystem({game.path()});
    }

    TempDir game;
    fl::test::ZipEntries pk3Entries;
    std::string face;
    std::string shared;
    std::vector<std::string> lines;
    WizardState state;
    std::string model;
};

} // namespace

TEST_F(Originals, EachImageEntryFindsTheTextureItsFirstSurfaceWearsInTheDefaultSkin)
{
    const GameFileSystem files = openGame();
    struct Case {
        std::size_t image;
        std::string texture;
        std::string found; // empty: the game has no such image
    };
    const std::vector<Case> cases{
        // The skin says .tga, the game has a .jpg: found as the renderer finds it.
        {0, "models/players/tiny/face.tga", "models/players/tiny/face.jpg"},
        // A texture of another model's folder.
        {1, "models/players/shared/skin.tga", "models/players/shared/skin.tga"},
        {2, "models/players/tiny/gone.tga", ""},
        // A free entry has no original.
        {3, "", ""},
    };
    for (const Case& c : cases) {
        const OriginalImage original = findOriginal(state, lines, c.image, files);
        EXPECT_EQ(original.texture, c.texture) << c.image;
        EXPECT_EQ(original.file ? original.file->name : "", c.found) << c.image;
        if (original.file)
            EXPECT_TRUE(original.file->inPk3()) << c.image;
    }

    // A loose file beats the PK3, as in the game.
    game.write("models/players/shared/skin.tga", tga(2, 2, 0));
    const auto loose = findOriginal(state, lines, 1, files);
    ASSERT_TRUE(loose.file);
    EXPECT_FALSE(loose.file->inPk3());
}

TEST_F(Originals, WithoutADefaultSkinThereIsNoOriginalAndNoFailure)
{
    pk3Entries.erase(pk3Entries.begin(), pk3Entries.begin() + 2);
    const GameFileSystem files = openGame();
    EXPECT_EQ(findOriginal(state, lines, 0, files).texture, "");
    const CopiedOriginals copied = copyOriginals(state, lines, files, model);
    EXPECT_TRUE(copied.written.empty() && copied.kept.empty() && copied.missing.empty());
}

TEST_F(Originals, WithoutDefaultSkinsTheModelsOwnShaderNamesTheOriginal)
{
    pk3Entries.erase(pk3Entries.begin(), pk3Entries.begin() + 2);
    pk3Entries.push_back({"models/players/tiny/head.md3", md3("h_head", "models/players/tiny/face.tga")});
    const GameFileSystem files = openGame();
    const OriginalImage original = findOriginal(state, lines, 0, files);
    EXPECT_EQ(original.texture, "models/players/tiny/face.tga");
    ASSERT_TRUE(original.file);
    EXPECT_EQ(original.file->name, "models/players/tiny/face.jpg");
    // upper.md3 is missing: no original, no failure.
    EXPECT_EQ(findOriginal(state, lines, 1, files).texture, "");
}

TEST_F(Originals, SizeAndTypeComeFromTheBytesWhateverTheName)
{
    EXPECT_EQ(imageSizeAndType(tga(8, 4, 1), "a.tga"), "8x4 TGA");
    EXPECT_EQ(imageSizeAndType(readBytes(kJpegFile), "a.tga"), "64x64 JPEG");
    EXPECT_EQ(imageSizeAndType(pngHeader(300, 20), "a.jpg"), "300x20 PNG");
    EXPECT_THROW(imageSizeAndType("", "empty.tga"), Error);
    EXPECT_THROW(imageSizeAndType("GIF89a and more bytes than a header", "a.gif"), Error);
}

TEST_F(Originals, CopiesArePrefixedWithTheSkinByteEqualAndNeverReplaceAFile)
{
    const GameFileSystem files = openGame();
    const CopiedOriginals first = copyOriginals(state, lines, files, model);
    // face.tga is worn by two entries' surfaces and by two parts: copied once.
    EXPECT_EQ(first.written, (std::vector<std::string>{"red_face.jpg", "red_skin.tga"}));
    EXPECT_TRUE(first.kept.empty());
    EXPECT_EQ(first.missing, std::vector<std::string>{"models/players/tiny/gone.tga"});
    EXPECT_EQ(test::slurp(joinPath(model, "red_face.jpg")), face);
    EXPECT_EQ(test::slurp(joinPath(model, "red_skin.tga")), shared);

    // Painted over, then copied again: the painting stays.
    writeBytes(joinPath(model, "red_face.jpg"), "painted");
    const CopiedOriginals second = copyOriginals(state, lines, files, model);
    EXPECT_TRUE(second.written.empty());
    EXPECT_EQ(second.kept, (std::vector<std::string>{"red_face.jpg", "red_skin.tga"}));
    EXPECT_EQ(test::slurp(joinPath(model, "red_face.jpg")), "painted");
}

TEST_F(Originals, ANameTheFolderOrTheGameHasInAnyLetterCaseIsKept)
{
    // The game's own file of the copy's name: a loose copy would shadow it.
    pk3Entries.push_back({"models/players/tiny/RED_FACE.JPG", "the game's own"});
    const GameFileSystem files = openGame();
    game.write("models/players/tiny/Red_Skin.TGA", "mine");
    const CopiedOriginals copied = copyOriginals(state, lines, files, model);
    EXPECT_TRUE(copied.written.empty());
    EXPECT_EQ(copied.kept, (std::vector<std::string>{"red_face.jpg", "red_skin.tga"}));
    EXPECT_EQ(test::slurp(joinPath(model, "Red_Skin.TGA")), "mine");
    EXPECT_EQ(test::slurp(joinPath(model, "red_face.jpg")), "<missing>");
}

TEST(ImageNames, NamesTheGameCannotReadInASkinLineAreRefusedSayingWhy)
{
    struct Case {
        std::string name;
        std::string refusal; // empty: usable
    };
    const std::vector<Case> cases{
        {"face.tga", ""},
        {"Face_2-b.JPEG", ""},
        {"", "it is empty"},
        {"my face.tga", "blank"},
        {"face,1.tga", "comma"},
        {"\"face\".tga", "quote"},
        {"f\xc3\xa4"
         "ce.tga",
         "plain ASCII"},
        {"face\n.tga", "control character"},
        {"face\t.tga", "control character"},
        {"face\x7f.tga", "control character"},
    };
    for (const Case& c : cases) {
        const auto refusal = imageNameRefusal(c.name);
        if (c.refusal.empty()) {
            EXPECT_FALSE(refusal) << c.name;
        } else {
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << c.name << ": " << *refusal;
        }
    }
}

TEST(ImageImport, CopiesIntoTheFolderAndRefusesBadOrTakenNames)
{
    TempDir elsewhere;
    TempDir folder;
    const std::string source = elsewhere.write("Face.PNG", "png bytes");
    EXPECT_EQ(importImage(source, folder.path()), "Face.PNG");
    EXPECT_EQ(test::slurp(joinPath(folder.path(), "Face.PNG")), "png bytes");

    // The same name again, in any letter case: refused, the first copy stays.
    const std::string other = elsewhere.write("sub/face.png", "other bytes");
    try {
        importImage(other, folder.path());
        ADD_FAILURE() << "a taken name was replaced";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("holds a file named Face.PNG already"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(test::slurp(joinPath(folder.path(), "Face.PNG")), "png bytes");
    EXPECT_FALSE(std::filesystem::exists(joinPath(folder.path(), "face.png")));

    // A file of the folder itself is simply taken.
    EXPECT_EQ(importImage(joinPath(folder.path(), "Face.PNG"), folder.path()), "Face.PNG");

    const std::string blank = elsewhere.write("my face.tga", "x");
    EXPECT_THROW(importImage(blank, folder.path()), Error);
    EXPECT_FALSE(std::filesystem::exists(joinPath(folder.path(), "my face.tga")));
}
