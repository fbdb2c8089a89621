/*
 * Checks team-colour tinting of skin pictures and the writing of red and blue variants.
 * tintedImageBytes takes encoded bytes and a team and returns a copy in the same format; the tests
 * check it by decoding source and copy and comparing size, alpha, brightness and hue pixel by
 * pixel, and for TGA also the encoding and row order. writeTeamVariants is run on a wizard game
 * folder to see which images, .skin files and icons it writes, in what order, what it leaves alone
 * and what zipListLines then packs. teamVariantsExist is checked with each team .skin file left
 * out in turn.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "finish/Packaging.h"
#include "finish/TeamColours.h"
#include "game/EngineRules.h"
#include "game/GameFileSystem.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"
#include "skins/ModelTemplate.h"
#include "support/TempDir.h"
#include "support/WizardGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using fl::test::slurp;
using fl::test::TempDir;

namespace {

// A 4x2 picture: saturated orange, a dark green, mid grey, white; the alpha differs per pixel.
fl::Image sample()
{
    fl::Image image;
    image.width = 4;
    image.height = 2;
    // Row 0 comes first, left to right, so pixel(0,0) is the opaque orange and pixel(1,1) the
    // opaque green, the two pixels whose hue the first test checks; the greys and whites have no
    // hue to move.
    const std::uint8_t pixels[8][4] = {{230, 120, 20, 255},  {20, 90, 30, 200},  {128, 128, 128, 128},
                                       {255, 255, 255, 0},   {230, 120, 20, 10}, {20, 90, 30, 255},
                                       {128, 128, 128, 255}, {255, 255, 255, 77}};
    // Each entry appends four bytes in R, G, B, A order, so rgba ends up 4*2*4 = 32 bytes long.
    for (const auto& p : pixels)
        image.rgba.insert(image.rgba.end(), p, p + 4);
    return image;
}

// Hue in degrees of a pixel with some colour.
double hueOf(const std::uint8_t* p)
{
    // Only pixels whose channels differ are passed in; with high equal to low, every branch would
    // divide by zero.
    const double r = p[0], g = p[1], b = p[2];
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    double h = 0;
    // For the orange (230,120,20), high is red, so h = 60*(120-20)/(230-20) ≈ 28.6 degrees; the
    // green (20,90,30) takes the second branch, 60*(2+10/70) ≈ 128.6.
    if (high == r)
        h = 60.0 * (g - b) / (high - low);
    else if (high == g)
        h = 60.0 * (2.0 + (b - r) / (high - low));
    else
        h = 60.0 * (4.0 + (r - g) / (high - low));
    // The red branch is negative when blue exceeds green, and that value is folded back into
    // 0..360.
    return h < 0 ? h + 360.0 : h;
}

// Shortest way round the colour wheel: 350 and 10 are d = 340 apart as numbers but min(340, 20) =
// 20 degrees apart in hue.
double hueDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

} // namespace

// Each format is round-tripped: the source is decoded once as the reference, then tinted per team
// and decoded again, so codec loss already in the source is not counted against the tint.
TEST(TeamColours, TintedCopiesKeepFormatSizeAlphaAndShadingAndTakeTheTeamsHue)
{
    struct Case {
        const char* format;
        std::function<std::string(const fl::Image&)> encode;
        std::function<fl::Image(const std::string&)> decode;
        fl::ImageKind kind;
        bool keepsAlpha;
        int tolerance; // JPEG is lossy
    };
    // TGA is read in its declared row order for both source and copy, so pixels compare by
    // position; JPEG is encoded at quality 100, still allowed 40 levels of brightness drift, and
    // has its alpha left unchecked.
    const Case cases[] = {
        {"TGA", fl::encodeTga, [](const std::string& b) { return fl::decodeTga(b, "x.tga", fl::TgaRows::Declared); },
         fl::ImageKind::Tga, true, 1},
        {"PNG", fl::encodePng, [](const std::string& b) { return fl::decodePng(b, "x.png"); }, fl::ImageKind::Png, true,
         1},
        {"JPEG", [](const fl::Image& i) { return fl::encodeJpeg(i, 100); },
         [](const std::string& b) { return fl::decodeJpeg(b, "x.jpg"); }, fl::ImageKind::Jpeg, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string source = c.encode(sample());
        const fl::Image before = c.decode(source);
        for (const fl::Team team : fl::kTeams) {
            SCOPED_TRACE(fl::teamName(team));
            const std::string tinted = fl::tintedImageBytes(source, "x", team);
            // The copy must still sniff as the source's format, not merely decode as one.
            EXPECT_EQ(fl::sniffImage(tinted), c.kind);
            const fl::Image after = c.decode(tinted);
            ASSERT_EQ(after.width, before.width);
            ASSERT_EQ(after.height, before.height);
            // Brightness is taken as the largest channel, so a tint that only turns the hue keeps
            // it; the white pixels must stay at 255.
            for (int y = 0; y < after.height; ++y) {
                for (int x = 0; x < after.width; ++x) {
                    const std::uint8_t* a = after.pixel(x, y);
                    const std::uint8_t* b = before.pixel(x, y);
                    // Alpha is compared only where the format stores it; a JPEG decodes as opaque.
                    if (c.keepsAlpha)
                        EXPECT_EQ(a[3], b[3]) << x << "," << y;
                    // The shading: each pixel keeps its brightness.
                    EXPECT_NEAR(std::max({a[0], a[1], a[2]}), std::max({b[0], b[1], b[2]}), c.tolerance)
                        << x << "," << y;
                }
            }
            // The coloured pixels now have the team's hue.
            const double want = team == fl::Team::Red ? 0.0 : 225.0;
            // Red is expected at hue 0 and Blue at 225, within 3 degrees for the lossless formats
            // and 25 for JPEG.
            EXPECT_LT(hueDistance(hueOf(after.pixel(0, 0)), want), c.format == std::string("JPEG") ? 25.0 : 3.0);
            EXPECT_LT(hueDistance(hueOf(after.pixel(1, 1)), want), c.format == std::string("JPEG") ? 25.0 : 3.0);
        }
    }
}

TEST(TeamColours, ATintedOpaquePngGetsNoAlphaAndDeflatesAsWellAsItsSmoothnessAllows)
{
    // A smooth opaque picture, as painted skins are: an alpha channel would add a quarter, and
    // rows written as they are (not as differences from their neighbours) deflate badly.
    fl::Image gradient;
    // Red rises along x and green along y; raw RGB would be 256*256*3 = 196608 bytes, so the copy
    // must deflate to under 8000.
    gradient.width = gradient.height = 256;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            gradient.rgba.insert(gradient.rgba.end(),
                                 {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 128, 255});
    const std::string source = fl::encodePng(gradient);
    for (const fl::Team team : fl::kTeams) {
        SCOPED_TRACE(fl::teamName(team));
        const std::string copy = fl::tintedImageBytes(source, "skin.png", team);
        ASSERT_GT(copy.size(), 26u);
        // Byte 25 is the PNG colour type, after the 8-byte signature, the IHDR length and tag (4
        // each) and the width, height and bit depth (9 bytes); 2 is RGB without alpha.
        EXPECT_EQ(copy[25], 2) << "colour type: RGB";
        // The decoded copy must equal tintImage applied to the raw gradient, so the PNG path adds
        // no loss of its own.
        EXPECT_EQ(fl::decodePng(copy, "copy.png").rgba, fl::tintImage(gradient, team).rgba);
        EXPECT_LT(copy.size(), 8000u);
    }
}

TEST(TeamColours, BytesThatAreNoPictureAreRefused)
{
    // Bytes that sniff as no known picture format raise fl::Error instead of being copied.
    EXPECT_THROW(fl::tintedImageBytes("just text", "broken.tga", fl::Team::Red), fl::Error);
}

TEST(TeamColours, VariantsAreWrittenWhereTheGameLooksAndTheAuthorsOwnImagesAreKept)
{
    // WizardGame prepares a game folder and wizard state for the skin named ember; the walker
    // template then supplies the mesh and mount names the .skin lines list.
    fl::test::WizardGame game("ember");
    const fl::test::TempDir& dir = game.dir;
    fl::WizardState& state = game.state;
    state.ModelCfgPath = dir.write("cfgfiles/walker.cfg", fl::readBytes(FL_SOURCE_DIR "/data/cfgfiles/walker.cfg"));
    fl::LoadModelTemplate(state);
    const std::string model = dir.make("baseq3/models/players/walker");
    dir.write("baseq3/models/players/walker/ember_head.tga", fl::encodeTga(sample()));
    dir.write("baseq3/models/players/walker/ember_body.png", fl::encodePng(sample()));
    dir.write("baseq3/models/players/walker/icon_ember.tga", fl::encodeTga(sample()));
    // The author painted the blue body himself.
    const std::string ownBlue = dir.write("baseq3/models/players/walker/ember_body_blue.png", "author's own");
    // Slot 0 is the head picture and slot 1 the body; the body's variants serve both the upper and
    // the lower .skin file.
    state.ImageFile[0] = "ember_head.tga";
    state.ImageFile[1] = "ember_body.png";

    const auto written = fl::writeTeamVariants(state);
    EXPECT_EQ(std::count(written.begin(), written.end(), "ember_body_blue.png"), 0);
    EXPECT_EQ(slurp(ownBlue), "author's own");

    const auto file = [&](const std::string& name) { return slurp(fl::joinPath(model, name)); };
    // Each .skin line is a mesh or mount name, a comma and a forward-slash game path, ended by
    // CRLF; the mounts get an empty path.
    EXPECT_EQ(file("upper_ember_red.skin"), "torsomesh,models/players/walker/ember_body_red.png\r\ngunmount,\r\n");
    EXPECT_EQ(file("lower_ember_blue.skin"), "legsmesh,models/players/walker/ember_body_blue.png\r\n");
    EXPECT_EQ(file("ember/head_red.skin"), "headmesh,models/players/walker/ember_head_red.tga\r\nhatmount,\r\n");
    // The head .skin files and the icons go into a folder named after the skin; the other files
    // sit beside their source pictures.
    for (const char* made : {"ember_head_red.tga", "ember_head_blue.tga", "ember_body_red.png", "ember/icon_red.tga",
                             "ember/icon_blue.tga"}) {
        EXPECT_NE(std::find(written.begin(), written.end(), made), written.end()) << made;
        EXPECT_NE(file(made), "") << made;
    }

    // Each team's images, then its .skin files, then its icon.
    const std::vector<std::string> order{"ember_head_red.tga",    "ember_body_red.png",   "ember/head_red.skin",
                                         "upper_ember_red.skin",  "lower_ember_red.skin", "ember/icon_red.tga",
                                         "ember_head_blue.tga",   "ember/head_blue.skin", "upper_ember_blue.skin",
                                         "lower_ember_blue.skin", "ember/icon_blue.tga"};
    // ember_body_blue.png is absent from the Blue half because the author's file was kept.
    EXPECT_EQ(written, order);

    // A second run overwrites none of the images and icons it made, only its own .skin files.
    const std::string redHead = file("ember_head_red.tga");
    // The copy is changed by hand between runs; the rerun leaving it shows that a made picture
    // already present is not written again.
    dir.write("baseq3/models/players/walker/ember_head_red.tga", "touched by the author");
    fl::writeTeamVariants(state);
    EXPECT_EQ(file("ember_head_red.tga"), "touched by the author");
    // Confirms the first run really made a red head, so the comparison above is not between two
    // empty reads.
    EXPECT_NE(redHead, "");

    // Everything made is packed, in the archive list's form.
    const auto lines = fl::zipListLines(state, false, false, true);
    for (const char* packed :
         {"models\\players\\walker\\ember_body_blue.png", "models\\players\\walker\\ember\\head_blue.skin",
          "models\\players\\walker\\ember\\icon_red.tga", "models\\players\\walker\\lower_ember_red.skin"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), packed), lines.end()) << packed;
}

TEST(TeamColours, APictureThatCannotBeTintedIsNamedAndNoTeamSkinIsWritten)
{
    // The copies are made side by side: the failure of one must come out of writeTeamVariants
    // as the error it is, and no .skin file may name a copy that is not there.
    TempDir dir;
    fl::WizardState state;
    state.Baseq3Path = dir.make("baseq3");
    state.ModelName = "walker";
    state.SkinName = "ember";
    state.ModelCfgPath = dir.write("cfgfiles/walker.cfg", fl::readBytes(FL_SOURCE_DIR "/data/cfgfiles/walker.cfg"));
    fl::LoadModelTemplate(state);
    const std::string model = dir.make("baseq3/models/players/walker");
    dir.write("baseq3/models/players/walker/ember_head.tga", fl::encodeTga(sample()));
    // The body source is plain text, so tinting it throws while the head tints fine: a failure of
    // one picture must still stop every .skin file.
    dir.write("baseq3/models/players/walker/ember_body.png", "no picture at all");
    dir.write("baseq3/models/players/walker/icon_ember.tga", fl::encodeTga(sample()));
    state.ImageFile[0] = "ember_head.tga";
    state.ImageFile[1] = "ember_body.png";

    try {
        fl::writeTeamVariants(state);
        ADD_FAILURE() << "no error";
    } catch (const fl::Error& error) {
        // The error's path must name the source picture that failed, not a copy or a .skin file.
        EXPECT_NE(error.path().find("ember_body.png"), std::string::npos) << error.path();
    }
    // An empty result from findFile means the file is absent; no .skin file of either team may be
    // left behind.
    for (const char* skin : {"upper_ember_red.skin", "lower_ember_blue.skin", "ember/head_red.skin"})
        EXPECT_TRUE(fl::findFile(fl::joinPath(model, skin)).empty()) << skin;
}

namespace {

// A TGA of sample() in the given encoding, rows bottom first unless topLeft.
std::string sampleTga(int type, int bits, bool topLeft)
{
    const fl::Image image = sample();
    // An 18-byte header with no ID and no colour map; only the low bytes of width and height are
    // set, which is enough for 4x2.
    std::string bytes(18, '\0');
    // Type 2 is uncompressed colour, 3 uncompressed grey and 10 run-length colour.
    bytes[2] = static_cast<char>(type);
    bytes[12] = static_cast<char>(image.width);
    bytes[14] = static_cast<char>(image.height);
    bytes[16] = static_cast<char>(bits);
    // Bit 5 of the descriptor byte (0x20) marks rows stored top first.
    bytes[17] = static_cast<char>(topLeft ? 0x20 : 0);
    for (int r = 0; r < image.height; ++r) {
        // Bottom-first files write the last row first: with height 2, r = 0 gives y = 1.
        const int y = topLeft ? r : image.height - 1 - r;
        // One run-length packet of raw pixels a row, or the pixels as they are.
        if (type == 10)
            bytes += static_cast<char>(image.width - 1);
        // For type 10 the packet header just written is width-1 = 3 with the top bit clear, one
        // raw packet holding all four pixels.
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            // Grey files take the green channel as the grey level.
            if (bits == 8) {
                bytes += static_cast<char>(p[1]);
                continue;
            }
            // TGA stores colour as B, G, R, with alpha following only in 32-bit files.
            bytes += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            if (bits == 32)
                bytes += static_cast<char>(p[3]);
        }
    }
    return bytes;
}

} // namespace

TEST(TeamColours, ATintedTgaKeepsItsEncodingAndIsWrittenTheWayUpTheGameReadsIt)
{
    const struct {
        const char* name;
        std::string source;
        int type, bits; // of the copy
    } cases[] = {
        {"run-length, 32 bits", sampleTga(10, 32, false), 10, 32},
        {"run-length, 24 bits", sampleTga(10, 24, false), 10, 24},
        {"run-length, top-left", sampleTga(10, 32, true), 10, 32},
        {"uncompressed, 24 bits", sampleTga(2, 24, false), 2, 24},
        {"uncompressed, 32 bits, top-left", sampleTga(2, 32, true), 2, 32},
        {"8-bit grey becomes 24-bit colour", sampleTga(3, 8, false), 2, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = fl::tintedImageBytes(c.source, "skin.tga", fl::Team::Blue);
        const fl::TgaInfo info = fl::readTgaInfo(copy, "copy.tga");
        EXPECT_EQ(info.imageType, c.type);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_FALSE(info.topLeft) << "the game ignores the flag: the copy's first row is its bottom one";
        // The expected pixels come from the source in its declared order, the copy is read the way
        // the game reads rows, ignoring the flag; they match only if the copy is stored bottom
        // first.
        fl::Image expected = fl::tintImage(fl::decodeTga(c.source, "skin.tga", fl::TgaRows::Declared), fl::Team::Blue);
        // A 24-bit copy has no alpha and decodes as opaque, so the expected alpha becomes 255, the
        // grey case included.
        if (c.bits == 24)
            for (std::size_t i = 3; i < expected.rgba.size(); i += 4)
                expected.rgba[i] = 255;
        EXPECT_EQ(fl::decodeTga(copy, "copy.tga", fl::TgaRows::Game).rgba, expected.rgba);
    }
}

TEST(TeamColours, AHugeRunLengthTgaIsTintedIntoARunLengthCopyOfItsOwnSize)
{
    // 2048x2048 in 128-pixel runs: 160 KB whose uncompressed copy would be 16 MB.
    std::string source(18, '\0');
    // Type 10 run-length; the high bytes of width and height are 0x08, giving 8*256 = 2048 each;
    // 32 bits, and descriptor 8 for eight alpha bits with rows bottom first.
    source[2] = 10;
    source[13] = source[15] = 0x08;
    source[16] = 32;
    source[17] = 8;
    // A packet header of 0xFF repeats the next pixel 128 times; the pixel is the sample's orange
    // in B, G, R, A order. 2048*2048/128 = 32768 packets of 5 bytes make 163840 bytes after the
    // header.
    const std::string run{static_cast<char>(0xFF), 20, 120, static_cast<char>(230), static_cast<char>(255)};
    for (int i = 0; i < 2048 * 2048 / 128; ++i)
        source += run;
    const std::string copy = fl::tintedImageBytes(source, "huge.tga", fl::Team::Red);
    EXPECT_EQ(fl::readTgaInfo(copy, "copy.tga").imageType, 10);
    // A copy no larger than the source shows it was written as runs and not expanded to
    // 2048*2048*4 bytes.
    EXPECT_LE(copy.size(), source.size());
    const fl::Image tinted = fl::decodeTga(copy, "copy.tga");
    ASSERT_EQ(tinted.width, 2048);
    // The last pixel of the last run must come out red.
    EXPECT_LT(hueDistance(hueOf(tinted.pixel(2047, 2047)), 0.0), 10.0);
}

// The Finish screen offers the red and blue preview only once the game has every team .skin file.
TEST(TeamVariantsExist, OnlyWhenEveryPartHasBothTeams)
{
    // The skin is named red, so its head .skin files sit in a folder named red.
    const std::vector<std::string> all = {"lower_red_red.skin",  "upper_red_red.skin",  "red/head_red.skin",
                                          "lower_red_blue.skin", "upper_red_blue.skin", "red/head_blue.skin"};
    // missing runs one past the end of the list; that last pass writes all six files and is the
    // only one expected to report true.
    for (std::size_t missing = 0; missing <= all.size(); ++missing) {
        TempDir dir;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i != missing)
                dir.write("baseq3/models/players/walker/" + all[i], "x");
        }
        // The file system searches only the folder's baseq3, and the callback does nothing.
        const fl::GameFileSystem game(std::vector<std::string>{fl::joinPath(dir.path(), "baseq3")},
                                      [](const std::string&) {});
        EXPECT_EQ(fl::teamVariantsExist(game, "walker", "red"), missing == all.size())
            << (missing < all.size() ? all[missing] : "none missing");
    }
}
