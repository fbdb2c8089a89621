// The readers' bounds: a picture comes out at most at the engine's largest texture side, shrunk
// while it is decoded, and a decode stops when its work budget cannot pay for it.

#include "base/Error.h"
#include "game/formats/Image.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace {

// A run-length TGA of one colour, 128-pixel runs (a few bytes for a huge picture).
std::string runLengthTga(int width, int height, int bits, const std::vector<std::uint8_t>& bgra)
{
    std::string bytes(18, '\0');
    bytes[2] = 10;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(bits);
    std::string run(1, static_cast<char>(0xFF));
    for (int i = 0; i < bits / 8; ++i)
        run += static_cast<char>(bgra[static_cast<std::size_t>(i)]);
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    for (std::uint64_t done = 0; done < pixels; done += 128)
        bytes += run;
    return bytes;
}

void putBig(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void putChunk(std::string& out, const char* type, const std::string& data)
{
    putBig(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    putBig(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A 16-bit RGBA PNG whose every sample is `high` in its upper byte, deflated a row at a time.
std::string sixteenBitPng(int width, int height, std::uint8_t high, bool interlaced = false)
{
    std::string header;
    putBig(header, static_cast<std::uint32_t>(width));
    putBig(header, static_cast<std::uint32_t>(height));
    header += std::string("\x10\x06\x00\x00", 4) + static_cast<char>(interlaced ? 1 : 0);
    // Interlaced rows of every pass are no longer than a full row: feeding full rows for the
    // first pass' count gives too much data, so interlaced pictures are small ones built exactly.
    std::vector<std::vector<unsigned char>> rows;
    const auto addRows = [&](std::size_t w, std::size_t h) {
        if (w == 0)
            return;
        for (std::size_t y = 0; y < h; ++y) {
            std::vector<unsigned char> row(w * 8 + 1, 0);
            for (std::size_t i = 1; i < row.size(); i += 2)
                row[i] = high;
            rows.push_back(row);
        }
    };
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    z_stream stream{};
    deflateInit(&stream, 9);
    std::string packed;
    std::vector<unsigned char> buffer(1 << 16);
    const auto feed = [&](const std::vector<unsigned char>& row, int flush) {
        stream.next_in = const_cast<unsigned char*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            packed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    if (interlaced) {
        addRows((w + 7) / 8, (h + 7) / 8);
        addRows((w + 3) / 8, (h + 7) / 8);
        addRows((w + 3) / 4, (h + 3) / 8);
        addRows((w + 1) / 4, (h + 3) / 4);
        addRows((w + 1) / 2, (h + 1) / 4);
        addRows(w / 2, (h + 1) / 2);
        addRows(w, h / 2);
        for (const auto& row : rows)
            feed(row, Z_NO_FLUSH);
    } else {
        addRows(w, 1);
        for (std::size_t y = 0; y < h; ++y)
            feed(rows[0], Z_NO_FLUSH);
    }
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}

// A grey JPEG of one shade; progressive ones get their last scan repeated up to `scans` scans.
std::string greyJpeg(int width, int height, std::uint8_t shade, bool progressive = false, int scans = 0)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width), shade);
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    if (scans == 0)
        return bytes;
    const std::size_t lastScan = bytes.rfind("\xFF\xDA");
    const std::size_t end = bytes.rfind("\xFF\xD9");
    const std::string scan = bytes.substr(lastScan, end - lastScan);
    std::string many = bytes.substr(0, end);
    for (int i = 0; i < scans; ++i)
        many += scan;
    return many + "\xFF\xD9";
}

using Decode = std::function<fl::Image(const std::string&, const fl::DecodeLimits&)>;

fl::Image tga(const std::string& bytes, const fl::DecodeLimits& limits)
{
    return fl::decodeTga(bytes, "huge.tga", fl::TgaRows::Game, limits);
}
fl::Image png(const std::string& bytes, const fl::DecodeLimits& limits) { return fl::decodePng(bytes, "huge.png", limits); }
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
        {"run-length TGA 4096x1024, 32 bits", runLengthTga(4096, 1024, 32, {10, 20, 200, 128}), tga, 2048, 512,
         {200, 20, 10, 128}},
        {"run-length TGA 8192x2048, 24 bits: halved twice", runLengthTga(8192, 2048, 24, {0, 255, 0}), tga, 2048, 512,
         {0, 255, 0, 255}},
        {"run-length TGA 4097x3, odd sides", runLengthTga(4097, 3, 24, {1, 2, 3}), tga, 2048, 1, {3, 2, 1, 255}},
        {"16-bit PNG 4096x64", sixteenBitPng(4096, 64, 77), png, 2048, 32, {77, 77, 77, 77}},
        {"interlaced 16-bit PNG 4100x9", sixteenBitPng(4100, 9, 33, true), png, 1025, 2,
         {33, 33, 33, 33}},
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
        ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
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
    image.rgba = {0, 0, 0, 255,   100, 0, 0, 255,  10, 20, 30, 0,  10, 20, 30, 0,
                  200, 0, 0, 255, 101, 0, 0, 255,  10, 20, 30, 0,  50, 60, 70, 4};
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
    for (const auto& [bytes, decode] : std::vector<std::pair<std::string, Decode>>{
             {tgaHeader, tga}, {pngHeader, png}, {jpegHeader, jpeg}})
        EXPECT_THROW(decode(bytes, limits), fl::Error);
}
