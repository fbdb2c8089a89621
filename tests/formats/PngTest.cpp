/*
 * Checks the PNG reader against libpng and against the game's own rules. libpngReference writes
 * random pictures of each colour type, bit depth and interlace with libpng, using every row
 * filter, then reads them back through libpng's expand, strip-16, grey-to-RGB and add-alpha
 * transforms; that RGBA8 is what decodePng must match. Hand-built files from the ihdr and support
 * helpers cover what the game reads differently from libpng, and what it refuses, by the phrase in
 * the reason.
 */
#include "game/formats/Png.h"

#include "base/Error.h"
#include "game/formats/Image.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <png.h>

namespace {

using Rgba = std::vector<std::uint8_t>;

using fl::test::bigEndian;
using fl::test::pngChunk;
using fl::test::pngFile;
using fl::test::zlibOf;

// Chunk data is width and height in big-endian order, then depth, colour type, compression, a zero
// filter method and interlace, 13 bytes in all.
std::string ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType, int interlace = 0,
                 int compression = 0)
{
    return pngChunk("IHDR", bigEndian(width) + bigEndian(height) + static_cast<char>(depth)
                                + static_cast<char>(colourType) + static_cast<char>(compression) + '\0'
                                + static_cast<char>(interlace));
}

const std::string kSignature("\x89PNG\r\n\x1A\n", 8);

// A PNG written by libpng with every filter, and the RGBA8 libpng reads back from it (16-bit
// samples cut to their upper byte, transparency keys turned into alpha).
struct Reference {
    // The file libpng wrote.
    std::string bytes;
    // libpng's reading of it, 4 bytes per pixel, rows top to bottom.
    Rgba rgba;
};

// libpng's write callback: its I/O pointer is the std::string the file grows in.
void appendTo(png_structp writer, png_bytep data, png_size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(writer))->append(reinterpret_cast<const char*>(data), size);
}

struct ReadState {
    const std::string* bytes;
    // How far into bytes libpng has read so far.
    std::size_t at;
};

void readFrom(png_structp reader, png_bytep data, png_size_t size)
{
    auto* state = static_cast<ReadState*>(png_get_io_ptr(reader));
    // A read that would run past the end raises a libpng error instead of copying.
    if (state->at + size > state->bytes->size())
        png_error(reader, "read past the end");
    std::copy_n(state->bytes->data() + state->at, size, reinterpret_cast<char*>(data));
    state->at += size;
}

Reference libpngReference(int width, int height, int depth, int colourType, bool interlaced, std::mt19937& random)
{
    Reference result;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_set_write_fn(writer, &result.bytes, appendTo, nullptr);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Lets libpng pick any row filter, so the decoder's handling of each filter type is compared.
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    // A palette of 2^depth entries, so every random index is in range.
    const int paletteSize = colourType == PNG_COLOR_TYPE_PALETTE ? (1 << depth) : 0;
    std::vector<png_color> palette;
    for (int i = 0; i < paletteSize; ++i)
        palette.push_back(
            {static_cast<png_byte>(random()), static_cast<png_byte>(random()), static_cast<png_byte>(random())});
    if (paletteSize) {
        png_set_PLTE(writer, info, palette.data(), paletteSize);
        // Entry 0 becomes fully transparent and entry 1 half transparent; the rest stay opaque.
        std::vector<png_byte> alpha{0, 128};
        png_set_tRNS(writer, info, alpha.data(), 2, nullptr);
    }
    // Samples per pixel: 1 for grey (0) and palette (3), 3 for RGB (2), 2 for grey with alpha (4),
    // 4 for RGBA (6).
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    // Rounded up to whole bytes: a 17-pixel grey row at 2 bits is 34 bits, so (34 + 7) / 8 = 5
    // bytes.
    const int rowBytes = (width * channels * depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height),
                                            std::vector<png_byte>(static_cast<std::size_t>(rowBytes)));
    for (auto& row : rows) {
        for (auto& b : row)
            b = static_cast<png_byte>(random() % 4 == 0 ? 0 : random()); // runs of zeros help the filters
    }
    // Only grey and RGB pictures take a transparent colour key; the others already have alpha or
    // use the palette's.
    if (colourType == 0 || colourType == 2) {
        // A transparent key that the first sample group matches.
        png_color_16 key{};
        if (depth == 16) {
            // At 16 bits a sample is two big-endian bytes, so the key is the first pixel's
            // samples.
            key.gray = static_cast<png_uint_16>((rows[0][0] << 8) | rows[0][1]);
            if (colourType == 2) {
                key.red = key.gray;
                key.green = static_cast<png_uint_16>((rows[0][2] << 8) | rows[0][3]);
                key.blue = static_cast<png_uint_16>((rows[0][4] << 8) | rows[0][5]);
            }
        } else if (colourType == 0) {
            // Below 8 bits the first pixel is the top depth bits of the first byte: at depth 2,
            // 0xC5 >> 6 = 3.
            key.gray = static_cast<png_uint_16>(rows[0][0] >> (8 - depth));
        } else {
            key.red = rows[0][0];
            key.green = rows[0][1];
            key.blue = rows[0][2];
        }
        png_set_tRNS(writer, info, nullptr, 0, &key);
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_set_rows(writer, info, pointers.data());
    // Rows are written as given, with no transforms.
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);

    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop readInfo = png_create_info_struct(reader);
    ReadState state{&result.bytes, 0};
    png_set_read_fn(reader, &state, readFrom);
    png_read_info(reader, readInfo);
    // Expands palettes, low depths and the transparent key to 8-bit samples with alpha; keeps only
    // the upper byte of 16-bit samples; copies grey into RGB; and adds an opaque alpha where none
    // exists. Together these always give RGBA8.
    png_set_expand(reader);
    png_set_strip_16(reader);
    png_set_gray_to_rgb(reader);
    png_set_add_alpha(reader, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image join the Adam7 passes into whole rows.
    png_set_interlace_handling(reader);
    png_read_update_info(reader, readInfo);
    // Sized from the caller's width and height, which the transforms above turn into 4 bytes per
    // pixel.
    result.rgba.resize(static_cast<std::size_t>(width * height * 4));
    std::vector<png_bytep> out;
    for (int y = 0; y < height; ++y)
        out.push_back(result.rgba.data() + y * width * 4);
    png_read_image(reader, out.data());
    png_destroy_read_struct(&reader, &readInfo, nullptr);
    return result;
}

void expectRefused(const std::string& bytes, const char* reason)
{
    try {
        fl::decodePng(bytes, "bad.png");
        ADD_FAILURE() << "decoded";
    } catch (const fl::Error& error) {
        // Every refusal must name the path it was given, as well as contain the expected phrase.
        EXPECT_EQ(error.path(), "bad.png");
        EXPECT_NE(error.reason().find(reason), std::string::npos) << error.reason();
    }
}

} // namespace

// Every colour type and bit depth, plain and interlaced, with every row filter: the same pixels as
// libpng gives (16-bit samples cut to their upper byte, as the game does).
TEST(Png, DecodesEveryKindAsLibpngDoes)
{
    // A fixed seed makes the same pictures and palettes on every run.
    std::mt19937 random(1234);
    const struct {
        int colourType;
        std::vector<int> depths;
    } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    // Sizes of one pixel and of odd widths leave some Adam7 passes empty and end rows inside a
    // byte at low depths.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {17, 9}, {33, 2}};
    for (const auto& kind : kinds) {
        for (const int depth : kind.depths) {
            for (const bool interlaced : {false, true}) {
                for (const auto& [width, height] : sizes) {
                    SCOPED_TRACE("colour type " + std::to_string(kind.colourType) + ", " + std::to_string(depth)
                                 + " bits, " + (interlaced ? "interlaced, " : "") + std::to_string(width) + "x"
                                 + std::to_string(height));
                    const Reference reference =
                        libpngReference(width, height, depth, kind.colourType, interlaced, random);
                    // The header fields must match, not only the decoded pixels.
                    const fl::PngInfo info = fl::readPngInfo(reference.bytes, "skin.png");
                    EXPECT_EQ(info.width, width);
                    EXPECT_EQ(info.height, height);
                    EXPECT_EQ(info.bitDepth, depth);
                    EXPECT_EQ(info.colourType, kind.colourType);
                    EXPECT_EQ(info.interlaced, interlaced);
                    const fl::Image image = fl::decodePng(reference.bytes, "skin.png");
                    EXPECT_EQ(image.width, width);
                    EXPECT_EQ(image.height, height);
                    EXPECT_EQ(image.rgba, reference.rgba);
                }
            }
        }
    }
}

// Where the game's reader differs from libpng, it decides.
TEST(Png, ReadsAsTheGameReadsWhereLibpngWouldNot)
{
    // A 6-byte palette, so it holds two colours: indices 0 and 1.
    const std::string plte = pngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6));
    const struct {
        const char* name;
        std::string bytes;
        Rgba rgba;
    } cases[] = {
        {"a palette index past the palette is opaque black",
         pngFile(ihdr(2, 1, 8, 3), plte, std::string("\0\x01\x05", 3)),
         {0x40, 0x50, 0x60, 255, 0, 0, 0, 255}},
        {"checksums are not checked",
         [&] {
             std::string bytes = pngFile(ihdr(1, 1, 8, 0), "", std::string("\0\x7f", 2));
             // Flipping a byte of IEND's checksum, and of IHDR's below, must not stop the decode.
             bytes[bytes.size() - 1] ^= 0x55; // IEND's checksum
             // Past the signature (8 bytes) and IHDR's length and type (8) and its data (13) lies
             // the first byte of IHDR's checksum.
             bytes[8 + 8 + 13] ^= 0x55;       // IHDR's
             return bytes;
         }(),
         {127, 127, 127, 255}},
        {"image data split over IDAT chunks",
         [&] {
             // The zlib stream is cut after three bytes, so the split falls inside it rather than
             // between rows.
             const std::string data = zlibOf(std::string("\0\x01\x02\x03", 4));
             return kSignature + ihdr(3, 1, 8, 0) + pngChunk("IDAT", data.substr(0, 3))
                    + pngChunk("IDAT", data.substr(3)) + pngChunk("IEND", "");
         }(),
         {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255}},
        {"chunks the game does not know are skipped",
         kSignature + ihdr(1, 1, 8, 0) + pngChunk("tEXt", "Comment\0hello")
             + pngChunk("IDAT", zlibOf(std::string("\0\x09", 2))) + pngChunk("IEND", ""),
         {9, 9, 9, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fl::decodePng(c.bytes, "skin.png").rgba, c.rgba);
    }
}

TEST(Png, RefusesWhatTheGameRefuses)
{
    // A filter byte of 0 and two 8-bit grey samples: one row of a 2-pixel grey picture.
    const std::string row = std::string("\0\x01\x02", 3);
    // A filter byte of 0 and 8 bytes for two RGBA pixels.
    const std::string rgbaRow = std::string("\0", 1) + std::string(8, '\x11');
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"no signature", "GIF89a", "no PNG"},
        {"IHDR not first", kSignature + pngChunk("tEXt", "a") + ihdr(2, 1, 8, 0), "IHDR"},
        {"no width", pngFile(ihdr(0, 1, 8, 0), "", row), "invalid image size"},
        {"too many pixels for the game", pngFile(ihdr(30000, 30000, 8, 0), "", row), "invalid image size"},
        {"more pixels than this program decodes", pngFile(ihdr(9000, 9000, 8, 0), "", row), "larger than"},
        {"one row longer than this program decodes", pngFile(ihdr(0x1000002, 2, 8, 6), "", row), "larger than"},
        {"RGB at 4 bits", pngFile(ihdr(2, 1, 4, 2), "", row), "no PNG kind"},
        {"palette at 16 bits", pngFile(ihdr(2, 1, 16, 3), "", row), "no PNG kind"},
        {"colour type 5", pngFile(ihdr(2, 1, 8, 5), "", row), "no PNG kind"},
        {"compression method 1", pngFile(ihdr(2, 1, 8, 0, 0, 1), "", row), "compression"},
        {"interlace method 2", pngFile(ihdr(2, 1, 8, 0, 2), "", row), "interlace"},
        {"palette picture without a palette", pngFile(ihdr(2, 1, 8, 3), "", row), "no palette"},
        {"empty palette", pngFile(ihdr(2, 1, 8, 3), pngChunk("PLTE", ""), row), "palette"},
        {"palette of 2.5 colours", pngFile(ihdr(2, 1, 8, 3), pngChunk("PLTE", "12345678"), row), "multiple of 3"},
        {"transparency key in an RGBA picture", pngFile(ihdr(2, 1, 8, 6), pngChunk("tRNS", "123456"), rgbaRow),
         "alpha channel"},
        {"grey transparency key of 6 bytes", pngFile(ihdr(2, 1, 8, 0), pngChunk("tRNS", "123456"), row), "wrong size"},
        {"no image data", kSignature + ihdr(2, 1, 8, 0) + pngChunk("IEND", ""), "no image data"},
        {"nothing after the image data", kSignature + ihdr(2, 1, 8, 0) + pngChunk("IDAT", zlibOf(row)), "cut short"},
        {"image data cut short", (kSignature + ihdr(2, 1, 8, 0) + pngChunk("IDAT", zlibOf(row))).substr(0, 50),
         "cut short"},
        {"an empty IDAT chunk, whose checksum the game does not skip",
         [&] {
             const std::string data = zlibOf(row);
             // An empty IDAT sits between the two halves of the zlib stream.
             return kSignature + ihdr(2, 1, 8, 0) + pngChunk("IDAT", data.substr(0, 8)) + pngChunk("IDAT", "")
                    + pngChunk("IDAT", data.substr(8)) + pngChunk("IEND", "");
         }(),
         "does not unpack"},
        {"a row too many", pngFile(ihdr(2, 1, 8, 0), "", row + row), "does not unpack"},
        {"a row too few", pngFile(ihdr(2, 2, 8, 0), "", row), "does not unpack"},
        {"filter type 5", pngFile(ihdr(2, 1, 8, 0), "", std::string("\x05\x01\x02", 3)), "filter"},
        {"broken deflate data",
         kSignature + ihdr(2, 1, 8, 0) + pngChunk("IDAT", "\x78\x9c\xff\xff\xff\xff\xff\xff") + pngChunk("IEND", ""),
         "does not unpack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.bytes, c.reason);
    }
}
