// The readers' bounds: a picture comes out at most at the engine's largest texture side, shrunk
// while it is decoded, and a decode stops when its work budget cannot pay for it.

#include "base/Error.h"
#include "game/formats/Image.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using fl::test::greyJpeg;
using fl::test::runLengthTga;
using fl::test::sixteenBitPng;

using Decode = std::function<fl::Image(const std::string&, const fl::DecodeLimits&)>;

fl::Image tga(const std::string& bytes, const fl::DecodeLimits& limits)
{
    return fl::decodeTga(bytes, "huge.tga", fl::TgaRows::Game, limits);
}
fl::Image png(const std::string& bytes, const fl::DecodeLimits& limits)
{
    return fl::decodePng(bytes, "huge.png", limits);
}
fl::Image jpeg(const std::string& bytes, const fl::DecodeLimits& limits)
{
    return fl::decodeJpeg(bytes, "huge.jpg", limits);
}

} // namespace

TEST(ImageLimits, EveryReaderHoldsAHugePictureAtTheLargestTextureSide)
{
    const struct {
        const char* name;
        std::string bytes;
        Decode decode;
        int width, height;
        std::vector<int> rgba; // every pixel
    } cases[] = {
        {"run-length TGA 4096x1024, 32 bits",
         runLengthTga(4096, 1024, 32, {10, 20, 200, 128}),
         tga,
         2048,
         512,
         {200, 20, 10, 128}},
        {"run-length TGA 8192x2048, 24 bits: halved twice",
         runLengthTga(8192, 2048, 24, {0, 255, 0}),
         tga,
         2048,
         512,
         {0, 255, 0, 255}},
        {"run-length TGA 4097x3, odd sides", runLengthTga(4097, 3, 24, {1, 2, 3}), tga, 2048, 1, {3, 2, 1, 255}},
        {"16-bit PNG 4096x64", sixteenBitPng(4096, 64, 77), png, 2048, 32, {77, 77, 77, 77}},
        {"interlaced 16-bit PNG 4100x9", sixteenBitPng(4100, 9, 33, true), png, 1025, 2, {33, 33, 33, 33}},
        {"JPEG 8192x256, libjpeg's own scaling", greyJpeg(8192, 256, 90), jpeg, 2048, 64, {90, 90, 90, 255}},
        {"JPEG 32768x64, shrunk past libjpeg's eighth", greyJpeg(32768, 64, 200), jpeg, 2048, 4, {200, 200, 200, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fl::DecodeLimits limits;
        limits.maxPixels = 1ULL << 30;
        limits.maxSide = fl::kMaxTextureSide;
        const fl::Image image = c.decode(c.bytes, limits);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        ASSERT_EQ(image.rgba.size(),
                  static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
        for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 997)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(image.rgba[i + k], c.rgba[k], 2) << "pixel " << i / 4 << " channel " << k;
    }
}

TEST(ImageLimits, AShrunkPictureIsTheAverageOfTheBlocksItCovers)
{
    // 4x2, halved: each output pixel averages a 2x2 block (rounded to nearest).
    fl::Image image;
    image.width = 4;
    image.height = 2;
    image.rgba = {0,   0, 0, 255, 100, 0, 0, 255, 10, 20, 30, 0, 10, 20, 30, 0,
                  200, 0, 0, 255, 101, 0, 0, 255, 10, 20, 30, 0, 50, 60, 70, 4};
    const fl::Image half = fl::halved(image);
    EXPECT_EQ(half.width, 2);
    EXPECT_EQ(half.height, 1);
    EXPECT_EQ(half.rgba, (std::vector<std::uint8_t>{100, 0, 0, 255, 20, 30, 40, 1}));
    // Through the TGA reader, which decodes one row of each block (passing over the others costs
    // it nothing a pixel), whichever way up its rows come: the block's first row, averaged.
    const std::vector<std::uint8_t> firstRows{50, 0, 0, 255, 10, 20, 30, 0};
    std::string bytes = fl::encodeTga(image);
    fl::DecodeLimits limits;
    limits.maxSide = 2;
    EXPECT_EQ(fl::decodeTga(bytes, "a.tga", fl::TgaRows::Declared, limits).rgba, firstRows);
    bytes[17] = static_cast<char>(bytes[17] | 0x20); // top-left: the game ignores it
    EXPECT_EQ(fl::decodeTga(bytes, "a.tga", fl::TgaRows::Game, limits).rgba, firstRows);
    EXPECT_EQ(fl::decodeTga(bytes, "a.tga", fl::TgaRows::Declared, limits).rgba,
              (std::vector<std::uint8_t>{151, 0, 0, 255, 30, 40, 50, 2}));
}

TEST(ImageLimits, ADecodeStopsWhenItsBudgetCannotPayAndTakesNothingWhenRefusedOutright)
{
    const struct {
        const char* name;
        std::string bytes;
        Decode decode;
        std::uint64_t budget;
        bool stops;
    } cases[] = {
        {"TGA within its budget", runLengthTga(64, 64, 24, {1, 2, 3}), tga, 64 * 64, false},
        {"TGA a pixel over", runLengthTga(64, 64, 24, {1, 2, 3}), tga, 64 * 64 - 1, true},
        {"PNG a pixel over", sixteenBitPng(64, 64, 5), png, 64 * 64 - 1, true},
        {"baseline JPEG: one pass", greyJpeg(64, 64, 5), jpeg, 64 * 64, false},
        {"progressive JPEG of a few scans within 10 passes", greyJpeg(64, 64, 5, true), jpeg, 10 * 64 * 64, false},
        {"progressive JPEG of 400 scans, 20 passes", greyJpeg(64, 64, 5, true, 394), jpeg, 20 * 64 * 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fl::DecodeBudget budget(c.budget);
        fl::DecodeLimits limits;
        limits.budget = &budget;
        if (!c.stops) {
            EXPECT_EQ(c.decode(c.bytes, limits).width, 64);
            EXPECT_FALSE(budget.exhausted());
            continue;
        }
        try {
            c.decode(c.bytes, limits);
            ADD_FAILURE() << "decoded";
        } catch (const fl::Error& error) {
            EXPECT_NE(error.reason().find("more work than is left"), std::string::npos) << error.reason();
        }
        EXPECT_TRUE(budget.exhausted());
    }
    // Without a shared budget a decode has its own, some passes over its picture: a 2048x2048 JPEG
    // of endless repeated scans stops long before its last one.
    try {
        fl::decodeJpeg(greyJpeg(2048, 2048, 5, true, 480), "endless.jpg");
        ADD_FAILURE() << "decoded";
    } catch (const fl::Error& error) {
        EXPECT_NE(error.reason().find("more work than is left"), std::string::npos) << error.reason();
    }
}

TEST(ImageLimits, AHeaderClaimingMoreThanTheLimitIsRefusedBeforeAnythingIsAllocated)
{
    // Each file is a few bytes claiming a picture of gigabytes: refused from the header alone
    // (under the sanitizer build an allocation of that size would abort the test).
    std::string tgaHeader = runLengthTga(1, 1, 32, {0, 0, 0, 0});
    tgaHeader[12] = tgaHeader[13] = tgaHeader[14] = tgaHeader[15] = static_cast<char>(0xFF);
    std::string pngHeader = sixteenBitPng(1, 1, 0);
    pngHeader.replace(16, 8, std::string("\x00\x00\x80\x00\x00\x00\x80\x00", 8)); // 32768x32768
    std::string jpegHeader = greyJpeg(8, 8, 0);
    jpegHeader.replace(jpegHeader.find("\xFF\xC0") + 5, 4, "\xFF\xF0\xFF\xF0");
    fl::DecodeLimits limits;
    limits.maxSide = fl::kMaxTextureSide;
    for (const auto& [bytes, decode] :
         std::vector<std::pair<std::string, Decode>>{{tgaHeader, tga}, {pngHeader, png}, {jpegHeader, jpeg}})
        EXPECT_THROW(decode(bytes, limits), fl::Error);
}
