/*
 * Tests of the paint guide: an image the size of a texture, with that texture dimmed underneath
 * and each surface's triangle edges drawn at their texture coordinates in the colour guideColour
 * gives that surface. The cases cover where edges land, wrapping of coordinates outside 0..1,
 * invalid indices and huge coordinates. The last case covers the guide's file name and the rule
 * that writePaintGuide never overwrites a file. The helpers plain, colourAt and triangle build the
 * inputs and read the results.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "finish/PaintGuide.h"
#include "game/formats/Png.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Every byte is set to value, alpha included, so the picture is opaque only when value is 255.
fl::Image plain(int width, int height, std::uint8_t value)
{
    fl::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, value);
    return image;
}

std::array<std::uint8_t, 3> colourAt(const fl::Image& image, int x, int y)
{
    // pixel returns the RGBA bytes of one pixel; only red, green and blue are compared.
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

fl::GuideSurface triangle(const char* name, std::array<float, 2> a, std::array<float, 2> b, std::array<float, 2> c)
{
    // A surface with one triangle: three texture coordinates and the indices 0, 1, 2.
    return {name, {a, b, c}, {{0, 1, 2}}};
}

} // namespace

TEST(PaintGuide, EdgesLieAtTheTextureCoordinatesInTheSurfacesColourOverTheDimmedTexture)
{
    const fl::Image texture = plain(16, 16, 200);
    // On a 16-pixel texture, s 0.25 falls on pixel 4 and 0.75 on pixel 12. The second triangle
    // sits at t 0.9375, which is row 15, with s from 0 to 0.5, which is x 0 to 8.
    const fl::Image guide = fl::paintGuide(texture, {triangle("", {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}),
                                                     triangle("", {0.0f, 0.9375f}, {0.5f, 0.9375f}, {0.0f, 0.99f})});
    ASSERT_EQ(guide.width, 16);
    ASSERT_EQ(guide.height, 16);
    const auto first = fl::guideColour(0);
    const auto second = fl::guideColour(1);
    ASSERT_NE(first, second);
    // The top edge (s 0.25-0.75 at t 0.25) and the left edge (t 0.25-0.75 at s 0.25), top row first.
    for (int x = 4; x <= 12; ++x)
        EXPECT_EQ(colourAt(guide, x, 4), first) << "x " << x;
    for (int y = 4; y <= 12; ++y)
        EXPECT_EQ(colourAt(guide, 4, y), first) << "y " << y;
    for (int x = 0; x <= 8; ++x)
        EXPECT_EQ(colourAt(guide, x, 15), second) << "x " << x;
    // Inside and outside the triangles the texture shows, dimmed and opaque.
    for (const auto& [x, y] : {std::pair{6, 6}, std::pair{14, 2}}) {
        const std::uint8_t* p = guide.pixel(x, y);
        // A texture value of 200 shows as 80 once dimmed, with alpha 255.
        EXPECT_EQ(p[0], 80);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(PaintGuide, ATriangleOverTheTexturesEdgeIsDrawnWrappedAsTheEngineRepeatsIt)
{
    // s from 0.875 to 1.125, and the same triangle a whole tile further on: both wrap round.
    for (const float tile : {0.0f, 3.0f, -2.0f}) {
        SCOPED_TRACE(tile);
        const fl::Image guide = fl::paintGuide(
            plain(16, 16, 0), {triangle("", {0.875f + tile, 0.5f}, {1.125f + tile, 0.5f}, {0.875f + tile, 0.75f})});
        const auto colour = fl::guideColour(0);
        for (const int x : {14, 15, 0, 1, 2})
            EXPECT_EQ(colourAt(guide, x, 8), colour) << "x " << x;
        EXPECT_NE(colourAt(guide, 8, 8), colour);
    }
}

TEST(PaintGuide, BrokenTrianglesAndHugeCoordinatesDrawNothingWrong)
{
    // One coordinate, but indices that reach past it and a negative index; next to it, a triangle
    // with coordinates of 1e9.
    fl::GuideSurface broken{"broken", {{0.5f, 0.5f}}, {{0, 1, 2}, {-1, 0, 0}}};
    fl::GuideSurface huge = triangle("huge", {0.0f, 0.0f}, {1e9f, 0.0f}, {0.0f, 1e9f});
    const fl::Image guide = fl::paintGuide(plain(8, 8, 100), {broken, huge});
    // Only the guide's size is checked: drawing such input must not fail or change the image's
    // dimensions.
    EXPECT_EQ(guide.width, 8);
    EXPECT_EQ(guide.rgba.size(), 8u * 8u * 4u);
}

TEST(PaintGuide, IsWrittenBesideTheImageAndNeverOverAFile)
{
    const struct {
        const char* image;
        const char* guide;
    } names[] = {
        {"models/players/x/torso.tga", "models/players/x/torso_guide.png"},
        {"dir.v2/head", "dir.v2/head_guide.png"},
        {"red.skin.jpg", "red.skin_guide.png"},
    };
    for (const auto& n : names)
        EXPECT_EQ(fl::paintGuidePath(n.image), n.guide);

    fl::test::TempDir dir;
    const std::string image = dir.write("torso.tga", "tga");
    const fl::Image guide = fl::paintGuide(plain(4, 4, 50), {triangle("u_torso", {0, 0}, {1, 0}, {0, 1})});
    // writePaintGuide returns the path it wrote, which is paintGuidePath of the image, and the PNG
    // decodes to the same pixels.
    const std::string written = fl::writePaintGuide(image, guide);
    EXPECT_EQ(written, fl::paintGuidePath(image));
    EXPECT_EQ(fl::decodePng(fl::readBytes(written), written).rgba, guide.rgba);

    const std::string before = fl::readBytes(written);
    // A guide already there makes a second write throw and leaves the file's bytes unchanged.
    EXPECT_THROW(fl::writePaintGuide(image, plain(4, 4, 0)), fl::Error);
    EXPECT_EQ(fl::readBytes(written), before);
}
