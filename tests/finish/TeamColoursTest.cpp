#include "base/Error.h"
#include "base/FileNames.h"
#include "base/Platform.h"
#include "finish/Packaging.h"
#include "finish/TeamColours.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"
#include "skins/ModelTemplate.h"
#include "support/TempDir.h"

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
    const std::uint8_t pixels[8][4] = {{230, 120, 20, 255}, {20, 90, 30, 200}, {128, 128, 128, 128}, {255, 255, 255, 0},
                                       {230, 120, 20, 10},  {20, 90, 30, 255}, {128, 128, 128, 255}, {255, 255, 255, 77}};
    for (const auto& p : pixels)
        image.rgba.insert(image.rgba.end(), p, p + 4);
    return image;
}

// Hue in degrees of a pixel with some colour.
double hueOf(const std::uint8_t* p)
{
    const double r = p[0], g = p[1], b = p[2];
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    double h = 0;
    if (high == r)
        h = 60.0 * (g - b) / (high - low);
    else if (high == g)
        h = 60.0 * (2.0 + (b - r) / (high - low));
    else
        h = 60.0 * (4.0 + (r - g) / (high - low));
    return h < 0 ? h + 360.0 : h;
}

double hueDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

} // namespace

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
            EXPECT_EQ(fl::sniffImage(tinted), c.kind);
            const fl::Image after = c.decode(tinted);
            ASSERT_EQ(after.width, before.width);
            ASSERT_EQ(after.height, before.height);
            for (int y = 0; y < after.height; ++y) {
                for (int x = 0; x < after.width; ++x) {
                    const std::uint8_t* a = after.pixel(x, y);
                    const std::uint8_t* b = before.pixel(x, y);
                    if (c.keepsAlpha)
                        EXPECT_EQ(a[3], b[3]) << x << "," << y;
                    // The shading: each pixel keeps its brightness.
                    EXPECT_NEAR(std::max({a[0], a[1], a[2]}), std::max({b[0], b[1], b[2]}), c.tolerance)
                        << x << "," << y;
                }
            }
            // The coloured pixels now have the team's hue.
            const double want = team == fl::Team::Red ? 0.0 : 225.0;
            EXPECT_LT(hueDistance(hueOf(after.pixel(0, 0)), want), c.format == std::string("JPEG") ? 25.0 : 3.0);
            EXPECT_LT(hueDistance(hueOf(after.pixel(1, 1)), want), c.format == std::string("JPEG") ? 25.0 : 3.0);
        }
    }
}

TEST(TeamColours, BytesThatAreNoPictureAreRefused)
{
    EXPECT_THROW(fl::tintedImageBytes("just text", "broken.tga", fl::Team::Red), fl::Error);
}

TEST(TeamColours, VariantsAreWrittenWhereTheGameLooksAndTheAuthorsOwnImagesAreKept)
{
    TempDir dir;
    fl::WizardState state;
    state.Baseq3Path = dir.make("baseq3");
    state.ModelName = "walker";
    state.SkinName = "ember";
    state.ModelCfgPath = dir.write("cfgfiles/walker.cfg", fl::readBytes(FL_SOURCE_DIR "/data/cfgfiles/walker.cfg"));
    fl::LoadModelTemplate(state);
    const std::string model = dir.make("baseq3/models/players/walker");
    dir.write("baseq3/models/players/walker/ember_head.tga", fl::encodeTga(sample()));
    dir.write("baseq3/models/players/walker/ember_body.png", fl::encodePng(sample()));
    dir.write("baseq3/models/players/walker/icon_ember.tga", fl::encodeTga(sample()));
    // The author painted the blue body himself.
    const std::string ownBlue = dir.write("baseq3/models/players/walker/ember_body_blue.png", "author's own");
    state.ImageFile[0] = "ember_head.tga";
    state.ImageFile[1] = "ember_body.png";

    const auto written = fl::WriteTeamVariants(state);
    EXPECT_EQ(std::count(written.begin(), written.end(), "ember_body_blue.png"), 0);
    EXPECT_EQ(slurp(ownBlue), "author's own");

    const auto file = [&](const std::string& name) { return slurp(fl::joinPath(model, name)); };
    EXPECT_EQ(file("upper_ember_red.skin"), "torsomesh,models/players/walker/ember_body_red.png\r\ngunmount,\r\n");
    EXPECT_EQ(file("lower_ember_blue.skin"), "legsmesh,models/players/walker/ember_body_blue.png\r\n");
    EXPECT_EQ(file("ember/head_red.skin"), "headmesh,models/players/walker/ember_head_red.tga\r\nhatmount,\r\n");
    for (const char* made : {"ember_head_red.tga", "ember_head_blue.tga", "ember_body_red.png", "ember/icon_red.tga",
                             "ember/icon_blue.tga"}) {
        EXPECT_NE(std::find(written.begin(), written.end(), made), written.end()) << made;
        EXPECT_NE(file(made), "") << made;
    }

    // A second run overwrites none of the images and icons it made, only its own .skin files.
    const std::string redHead = file("ember_head_red.tga");
    dir.write("baseq3/models/players/walker/ember_head_red.tga", "touched by the author");
    fl::WriteTeamVariants(state);
    EXPECT_EQ(file("ember_head_red.tga"), "touched by the author");
    EXPECT_NE(redHead, "");

    // Everything made is packed, in the archive list's form.
    const auto lines = fl::zipListLines(state, false, false, true);
    for (const char* packed : {"models\\players\\walker\\ember_body_blue.png", "models\\players\\walker\\ember\\head_blue.skin",
                               "models\\players\\walker\\ember\\icon_red.tga",
                               "models\\players\\walker\\lower_ember_red.skin"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), packed), lines.end()) << packed;
}
