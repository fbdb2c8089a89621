/*
 * Tests fl::decodeTga, readTgaInfo, tgaRefusal and encodeTga against TGA files built byte by byte.
 * tga() joins a header, an identification field and pixel data, and bgr, bgra and packet build
 * that data the way the file stores it. Each picture decodes in two row orders: the game's and the
 * one the header declares. Refusals and cut-short files must throw fl::Error with the reason and
 * the path it was given.
 */
#include "game/formats/Tga.h"

#include "base/Error.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using fl::Image;
using fl::TgaRows;

namespace {

// The descriptor byte sets 0x20 for a top-left first row and 8 alpha bits for 32-bit pictures, so
// a top-left 32-bit picture gets 0x28.
std::string tga(int type, int bits, int width, int height, bool topLeft, const std::string& data,
                const std::string& id = "", int colourMap = 0)
{
    return fl::test::tgaHeader(type, bits, width, height, (topLeft ? 0x20 : 0) | (bits == 32 ? 8 : 0),
                               static_cast<int>(id.size()), colourMap)
           + id + data;
}

// TGA stores colour channels blue first, so bgr(255, 0, 0) gives the bytes 00 00 FF.
std::string bgr(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
}

std::string bgra(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return bgr(r, g, b) + static_cast<char>(a);
}

// The high bit marks a run, and the low seven bits hold the count minus one, so count must be 1 to
// 128. For example, packet(true, 128) is the byte 0xFF.
std::string packet(bool run, int count)
{
    return std::string(1, static_cast<char>((run ? 0x80 : 0) | (count - 1)));
}

using Rgba = std::vector<std::uint8_t>;

// The painted 2x2 picture, top row first: red, green / blue, white.
const Rgba kPicture{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
// The same, upside down.
const Rgba kUpsideDown{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
// The bottom row first, as a bottom-left file holds it; and the top row first.
const std::string kBottomLeft24 = bgr(0, 0, 255) + bgr(255, 255, 255) + bgr(255, 0, 0) + bgr(0, 255, 0);
const std::string kTopLeft24 = bgr(255, 0, 0) + bgr(0, 255, 0) + bgr(0, 0, 255) + bgr(255, 255, 255);

} // namespace

// The game decodes rows as if every file were bottom-left. So a top-left file comes out upside
// down in game order and upright in declared order, while bottom-left files match in both.
TEST(Tga, DecodesEveryKindTheGameReads)
{
    const struct {
        const char* name;
        std::string bytes;
        Rgba game;     // rows as the game holds them
        Rgba declared; // rows as the header declares them
    } cases[] = {
        {"type 2, 24 bits, bottom-left", tga(2, 24, 2, 2, false, kBottomLeft24), kPicture, kPicture},
        {"type 2, 24 bits, top-left: the game draws it upside down", tga(2, 24, 2, 2, true, kTopLeft24), kUpsideDown,
         kPicture},
        {"type 2, 32 bits keeps alpha",
         tga(2, 32, 2, 1, false, bgra(1, 2, 3, 4) + bgra(5, 6, 7, 200)),
         {1, 2, 3, 4, 5, 6, 7, 200},
         {1, 2, 3, 4, 5, 6, 7, 200}},
        {"identification field skipped", tga(2, 24, 2, 2, false, kBottomLeft24, "made by hand"), kPicture, kPicture},
        {"type 3, 8-bit grey",
         tga(3, 8, 2, 1, false, "\x10\xF0"),
         {16, 16, 16, 255, 240, 240, 240, 255},
         {16, 16, 16, 255, 240, 240, 240, 255}},
        {"type 3 at 24 bits is read as colour", tga(3, 24, 2, 2, false, kBottomLeft24), kPicture, kPicture},
        {"type 10, raw packets",
         tga(10, 24, 2, 2, false,
             packet(false, 2) + kBottomLeft24.substr(0, 6) + packet(false, 2) + kBottomLeft24.substr(6)),
         kPicture, kPicture},
        {"type 10, one raw packet across both rows", tga(10, 24, 2, 2, true, packet(false, 4) + kTopLeft24),
         kUpsideDown, kPicture},
        {"type 10, a run across rows, 32 bits",
         tga(10, 32, 2, 2, false, packet(true, 3) + bgra(9, 8, 7, 6) + packet(false, 1) + bgra(1, 2, 3, 4)),
         {9, 8, 7, 6, 1, 2, 3, 4, 9, 8, 7, 6, 9, 8, 7, 6},
         {9, 8, 7, 6, 1, 2, 3, 4, 9, 8, 7, 6, 9, 8, 7, 6}},
        {"type 10, 24-bit run gets alpha 255, pixels past the picture ignored",
         tga(10, 24, 2, 1, false, packet(true, 128) + bgr(10, 20, 30) + "trailing bytes"),
         {10, 20, 30, 255, 10, 20, 30, 255},
         {10, 20, 30, 255, 10, 20, 30, 255}},
    };
    // Each case decodes in both row orders. Its header must describe exactly the pixels decoded,
    // so a 2x2 picture gives 2*2*4 = 16 bytes, and tgaRefusal must accept it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image game = fl::decodeTga(c.bytes, "skin.tga");
        EXPECT_EQ(game.rgba, c.game);
        EXPECT_EQ(fl::decodeTga(c.bytes, "skin.tga", TgaRows::Declared).rgba, c.declared);
        const fl::TgaInfo info = fl::readTgaInfo(c.bytes, "skin.tga");
        EXPECT_EQ(info.width * info.height * 4, static_cast<int>(c.game.size()));
        EXPECT_FALSE(fl::tgaRefusal(info));
    }
}

// A type 10 picture is run-length, and only a header with a colour map, as in the last call,
// counts as colour-mapped.
TEST(Tga, ReadsTheHeader)
{
    const auto info = fl::readTgaInfo(tga(10, 32, 640, 300, true, ""), "x.tga");
    EXPECT_EQ(info.imageType, 10);
    EXPECT_EQ(info.bits, 32);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 300);
    EXPECT_TRUE(info.topLeft);
    EXPECT_TRUE(info.runLength());
    EXPECT_FALSE(info.colourMapped());
    EXPECT_TRUE(fl::readTgaInfo(tga(1, 8, 4, 4, false, "", "", 1), "x.tga").colourMapped());
}

// Only a fragment of each reason is matched. The error must also carry the path given to
// decodeTga.
TEST(Tga, RefusesWhatTheGameRefusesWithItsReason)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"colour-mapped, type 1", tga(1, 8, 2, 2, false, std::string(4, '\0'), "", 1), "only type 2 (RGB), 3 (gray)"},
        {"colour-mapped run-length, type 9", tga(9, 8, 2, 2, false, "", "", 1), "this one is type 9"},
        {"grey run-length, type 11", tga(11, 8, 2, 2, false, ""), "this one is type 11"},
        {"a colour map on a type 2", tga(2, 24, 2, 2, false, kBottomLeft24, "", 1), "colormaps not supported"},
        {"16 bits", tga(2, 16, 2, 2, false, std::string(8, '\0')), "only 32 or 24 bit images supported"},
        {"8-bit run-length", tga(10, 8, 2, 2, false, std::string(8, '\0')), "only 32 or 24 bit"},
        {"16-bit grey", tga(3, 16, 2, 2, false, std::string(8, '\0')), "illegal pixel_size '16'"},
        {"no width", tga(2, 24, 0, 2, false, ""), "invalid image size"},
        {"17 bytes", tga(2, 24, 2, 2, false, "").substr(0, 17), "header too short"},
        {"identification field past the end", tga(2, 24, 2, 2, false, "").replace(0, 1, 1, '\x40'), "header too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fl::decodeTga(c.bytes, "models/players/sarge/bad.tga");
            ADD_FAILURE() << "decoded";
        } catch (const fl::Error& error) {
            EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
            EXPECT_EQ(error.path(), "models/players/sarge/bad.tga");
        }
        // A header shorter than 18 bytes cannot be read, so tgaRefusal is not asked. The
        // identification-field case sets byte 0 to 0x40, a 64-byte field past the file's end, and
        // is also left to decodeTga.
        if (c.bytes.size() >= 18) {
            const auto refusal = fl::tgaRefusal(fl::readTgaInfo(c.bytes, "bad.tga"));
            if (std::string(c.reason) != "header too short") {
                ASSERT_TRUE(refusal);
                EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
            }
        }
    }
}

// Each file ends before its pixels do, and each must fail with exactly "file truncated". That
// includes the 8000x8000 headers, which declare far more pixels than their few bytes hold.
TEST(Tga, CutShortFilesAreTruncatedNotReadPastTheirEnd)
{
    // One run packet repeats the pixel (1, 2, 3) twice and so fills the first row of a 2x2
    // picture.
    const std::string run = packet(true, 2) + bgr(1, 2, 3);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"raw pixels one byte short", tga(2, 24, 2, 2, false, kBottomLeft24.substr(0, 11))},
        {"grey pixels one byte short", tga(3, 8, 2, 2, false, "abc")},
        {"run-length, the last packet missing", tga(10, 24, 2, 2, false, run)},
        {"run-length, a run without its pixel", tga(10, 24, 2, 2, false, run + packet(true, 2))},
        {"run-length, a raw packet one byte short", tga(10, 24, 2, 2, false, run + packet(false, 2) + "12345")},
        // The game wants a raw packet whole even where the picture ends inside it.
        {"run-length, a raw packet longer than the picture, cut",
         tga(10, 24, 2, 1, false, packet(false, 3) + bgr(1, 1, 1) + bgr(2, 2, 2))},
        {"a huge run-length picture from a few bytes", tga(10, 32, 8000, 8000, false, run + run)},
        {"a huge raw picture from a few bytes", tga(2, 32, 8000, 8000, false, kBottomLeft24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fl::decodeTga(c.bytes, "cut.tga");
            ADD_FAILURE() << "decoded";
        } catch (const fl::Error& error) {
            EXPECT_EQ(error.reason(), "file truncated");
        }
    }
}

// A 65535x65535 header is refused. A fourth argument of 3 makes decodeTga refuse even this 2x2
// picture.
TEST(Tga, RefusesPicturesLargerThanItDecodes)
{
    EXPECT_THROW(fl::decodeTga(tga(2, 24, 65535, 65535, false, ""), "huge.tga"), fl::Error);
    EXPECT_THROW(fl::decodeTga(tga(2, 24, 2, 2, false, kBottomLeft24), "small.tga", TgaRows::Game, 3), fl::Error);
}

TEST(Tga, WritesWhatTheGameReads)
{
    Image image;
    image.width = 2;
    image.height = 2;
    // The alphas of 128 and 0 check that encodeTga keeps alpha rather than making it opaque.
    image.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    const std::string bytes = fl::encodeTga(image);
    // Type 2, 32 bits, eight alpha bits, first row at the bottom, no identification field.
    EXPECT_EQ(bytes.substr(0, 18), std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x20\x08", 18));
    // 18 header bytes plus 2*2 pixels of 4 bytes each gives 34.
    EXPECT_EQ(bytes.size(), 18u + 16u);
    // The image's third pixel, blue with alpha 0, starts the bottom row, so it is stored first,
    // blue byte first.
    EXPECT_EQ(bytes.substr(18, 4), bgra(0, 0, 255, 0)); // the bottom row comes first
    const auto info = fl::readTgaInfo(bytes, "icon.tga");
    EXPECT_FALSE(fl::tgaRefusal(info));
    EXPECT_FALSE(info.topLeft);
    // Game order reads the bottom-left file back in the rows it was written from, so the round
    // trip gives the same bytes.
    EXPECT_EQ(fl::decodeTga(bytes, "icon.tga").rgba, image.rgba);
}
