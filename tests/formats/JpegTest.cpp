/*
 * Checks the JPEG reader against pictures made with libjpeg through the jpegOf helper:
 * readJpegInfo reads the header fields and decodeJpeg gives 8-bit RGBA pixels. Refusals come as
 * fl::Error with the given path. Pictures above the size limit and files with too many scans are
 * refused, while a cut-short file still decodes.
 */
#include "game/formats/Jpeg.h"

#include "base/Error.h"
#include "game/formats/Image.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Encoding {
    int components = 3; // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    bool arithmetic = false;
};

// A 16x16 picture: the left half red, the right half blue (grey: dark and light), made by libjpeg.
std::string makeJpeg(const Encoding& encoding)
{
    const auto components = static_cast<std::size_t>(encoding.components);
    std::vector<std::uint8_t> row(16 * components);
    for (std::size_t x = 0; x < 16; ++x) {
        const bool left = x < 8;
        for (std::size_t c = 0; c < components; ++c) {
            unsigned char value = 0;
            if (encoding.components == 1)
                value = left ? 40 : 220;
            else if (encoding.components == 3)
                value = (c == 0 && left) || (c == 2 && !left) ? 255 : 0;
            else
                value = c == 3 ? 0 : 128;
            row[x * components + c] = value;
        }
    }
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        pixels.insert(pixels.end(), row.begin(), row.end());
    // Quality 95 keeps decoded colours within expectNear's tolerance.
    return fl::test::jpegOf(pixels, 16, 16, encoding.components, {95, encoding.progressive, encoding.arithmetic});
}

void expectNear(const std::uint8_t* pixel, std::vector<int> rgba)
{
    // Each of R, G, B and A may be off by up to 6 levels, room for JPEG loss at this quality.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(pixel[i], rgba[i], 6) << "channel " << i;
}

} // namespace

TEST(Jpeg, ReadsAndDecodesWhatTheGameReads)
{
    const struct {
        const char* name;
        Encoding encoding;
        std::vector<int> left;
        std::vector<int> right;
    } cases[] = {
        {"baseline colour", {3, false, false}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"progressive colour", {3, true, false}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"arithmetic colour", {3, false, true}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"baseline grey comes out as RGB", {1, false, false}, {40, 40, 40, 255}, {220, 220, 220, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = makeJpeg(c.encoding);
        EXPECT_EQ(fl::sniffImage(bytes), fl::ImageKind::Jpeg);
        const fl::JpegInfo info = fl::readJpegInfo(bytes, "skin.jpg");
        EXPECT_EQ(info.width, 16);
        EXPECT_EQ(info.height, 16);
        EXPECT_EQ(info.components, c.encoding.components);
        EXPECT_EQ(info.precision, 8);
        EXPECT_EQ(info.progressive, c.encoding.progressive);
        EXPECT_EQ(info.arithmetic, c.encoding.arithmetic);
        EXPECT_FALSE(info.lossless);
        const fl::Image image = fl::decodeJpeg(bytes, "skin.jpg");
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 16);
        // Four bytes per pixel whatever the source's components; a grey source decodes to equal
        // channels and alpha 255.
        ASSERT_EQ(image.rgba.size(), 16u * 16u * 4u);
        // (2,3) lies in the left half and (13,12) in the right, away from the edge at x = 8 where
        // the colours blur.
        expectNear(image.pixel(2, 3), c.left);
        expectNear(image.pixel(13, 12), c.right);
    }
}

TEST(Jpeg, RefusesWhatTheGameCannotUse)
{
    const std::string good = makeJpeg({});
    const struct {
        const char* name;
        std::string bytes;
        const char* decodeReason; // libjpeg's words, or ours
        const char* infoReason;   // nullptr: the header reads
    } cases[] = {
        {"CMYK (no RGB conversion)", makeJpeg({4, false, false}), "color conversion", nullptr},
        {"no JPEG at all", "GIF89a and so on", "Not a JPEG file", "no JPEG"},
        {"only the start marker", "\xFF\xD8", "", "no JPEG"},
        {"cut before the frame header", good.substr(0, 20), "", "frame header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fl::decodeJpeg(c.bytes, "bad.jpg");
            ADD_FAILURE() << "decoded";
        } catch (const fl::Error& error) {
            EXPECT_EQ(error.path(), "bad.jpg");
            EXPECT_FALSE(error.reason().empty());
            // An empty decodeReason matches any reason, since finding an empty string returns 0.
            EXPECT_NE(error.reason().find(c.decodeReason), std::string::npos) << error.reason();
        }
        try {
            const auto info = fl::readJpegInfo(c.bytes, "bad.jpg");
            // Reaching this line means the header read, which only the CMYK case should do, and it
            // must report 4 components.
            EXPECT_EQ(c.infoReason, nullptr);
            EXPECT_EQ(info.components, 4);
        } catch (const fl::Error& error) {
            ASSERT_NE(c.infoReason, nullptr) << error.reason();
            EXPECT_NE(error.reason().find(c.infoReason), std::string::npos) << error.reason();
        }
    }
}

TEST(Jpeg, DecodesACutShortFileAsTheGameDoes)
{
    // libjpeg only warns about missing data and fills the rest; the game then draws the picture.
    const std::string good = makeJpeg({});
    // Dropping the last 20 bytes removes the end marker and some data, yet the full 16x16 size
    // comes back.
    const fl::Image image = fl::decodeJpeg(good.substr(0, good.size() - 20), "cut.jpg");
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
}

TEST(Jpeg, RefusesPicturesLargerThanItDecodes)
{
    std::string bytes = makeJpeg({});
    // The 16x16 picture has 256 pixels: a limit of 256 decodes it, 255 refuses it.
    const fl::Image image = fl::decodeJpeg(bytes, "ok.jpg", 256);
    EXPECT_EQ(image.width, 16);
    EXPECT_THROW(fl::decodeJpeg(bytes, "big.jpg", 255), fl::Error);
    // A frame header claiming 65000x65000 pixels on a few hundred bytes.
    const std::size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Five bytes past the SOF0 marker (2 marker, 2 length, 1 precision) come the height and width,
    // each set to 0xFDE8 = 65000.
    bytes.replace(frame + 5, 4, "\xFD\xE8\xFD\xE8");
    EXPECT_EQ(fl::readJpegInfo(bytes, "huge.jpg").width, 65000);
    // The header alone reads, but decoding is refused under the default limit.
    EXPECT_THROW(fl::decodeJpeg(bytes, "huge.jpg"), fl::Error);
}

TEST(Jpeg, StopsAFileOfEndlessScans)
{
    // A progressive file whose last scan is repeated: libjpeg only warns and works through each one,
    // a pass over the whole picture every time.
    const std::string good = makeJpeg({3, true, false});
    // The last scan runs from its start-of-scan marker up to the end marker; its copies are
    // inserted before the end marker.
    const std::size_t lastScan = good.rfind("\xFF\xDA");
    const std::size_t end = good.rfind("\xFF\xD9");
    ASSERT_NE(lastScan, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string scan = good.substr(lastScan, end - lastScan);
    std::string repeated = good.substr(0, end);
    for (int i = 0; i < 20; ++i)
        repeated += scan;
    // 21 final scans in all still decode; 600 more take the count past 500, and the reason must
    // say so.
    EXPECT_EQ(fl::decodeJpeg(repeated + "\xFF\xD9", "many.jpg").width, 16);
    for (int i = 0; i < 600; ++i)
        repeated += scan;
    try {
        fl::decodeJpeg(repeated + "\xFF\xD9", "endless.jpg");
        ADD_FAILURE() << "decoded";
    } catch (const fl::Error& error) {
        EXPECT_NE(error.reason().find("more than 500 scans"), std::string::npos) << error.reason();
    }
}
