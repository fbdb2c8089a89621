/*
 * Checks that fl::sniffImage tells a picture's kind from its bytes, not its name, and that
 * imageKindName gives the kind's label. Text, empty input and a BMP are all Other.
 */
#include "game/formats/Image.h"

#include <gtest/gtest.h>

#include <string>

TEST(SniffImage, TellsWhatTheBytesReallyAre)
{
    // The 18-byte TGA header holds the image type at byte 2, the width and height low bytes at 12
    // and 14, and the bits per pixel at 16. A zero width makes the same header count as no
    // picture.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 64;
    tga[14] = 64;
    tga[16] = 24;
    std::string sixteenBit = tga;
    sixteenBit[16] = 16;
    std::string colourMapped = tga;
    colourMapped[1] = 1;
    colourMapped[2] = 1;
    colourMapped[16] = 8;
    std::string noPixels = tga;
    noPixels[12] = 0;
    const struct {
        const char* name;
        std::string bytes;
        fl::ImageKind kind;
    } cases[] = {
        {"TGA", tga, fl::ImageKind::Tga},
        {"a 16-bit TGA is still a TGA", sixteenBit, fl::ImageKind::Tga},
        {"a colour-mapped TGA is still a TGA", colourMapped, fl::ImageKind::Tga},
        {"a TGA header without pixels", noPixels, fl::ImageKind::Other},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", fl::ImageKind::Jpeg},
        {"PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), fl::ImageKind::Png},
        {"text named .tga", "This is not a picture, just some words in a file.\n", fl::ImageKind::Other},
        {"empty", "", fl::ImageKind::Other},
        {"a BMP", "BM" + std::string(60, '\0'), fl::ImageKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fl::sniffImage(c.bytes), c.kind);
    }
    EXPECT_STREQ(fl::imageKindName(fl::ImageKind::Jpeg), "JPEG");
}
