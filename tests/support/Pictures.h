#pragma once

// Picture files written for the tests and the measuring programs: PNGs chunk by chunk, JPEGs by
// libjpeg, and the pictures for the readers' limits (huge sides in a few bytes, JPEGs whose scans
// make work).

#include <cstdint>
#include <string>
#include <vector>

namespace fl::test {

// The number as four bytes, most significant first, as PNG stores it.
std::string bigEndian(std::uint32_t value);
// A PNG chunk: length, type, data and the CRC over type and data.
std::string pngChunk(const std::string& type, const std::string& data);
// raw deflated into a zlib stream at the given level.
std::string zlibOf(const std::string& raw, int level = 9);
// A PNG from its IHDR chunk, the chunks before the image data, and the rows (each with its filter
// byte) deflated into one IDAT.
std::string pngFile(const std::string& ihdrChunk, const std::string& before, const std::string& rows, int level = 9);
// A real 8-bit RGB PNG of that size, every sample 0x7f.
std::string pngBytes(int width, int height);

// An 18-byte TGA header; descriptor holds the alpha bits and the row order (0x20: top row first).
std::string tgaHeader(int type, int bits, int width, int height, int descriptor, int idLength = 0,
                      int colourMapType = 0);

struct JpegOptions {
    int quality = 75; // libjpeg's default
    bool progressive = false;
    bool arithmetic = false;
};
// A JPEG made by libjpeg from pixels of 1 (grey), 3 (RGB) or 4 (CMYK) samples, row after row.
std::string jpegOf(const std::vector<std::uint8_t>& pixels, int width, int height, int components,
                   const JpegOptions& options = {});
// A real colour JPEG of that size, every sample 0x80, baseline or progressive.
std::string jpegBytes(int width, int height, bool progressive);

// A run-length TGA of one colour in 128-pixel runs (a few bytes for a huge picture); bgra holds
// bits / 8 bytes.
std::string runLengthTga(int width, int height, int bits, const std::vector<std::uint8_t>& bgra);

// A 16-bit RGBA PNG whose every sample is `high` in its upper byte, deflated a row at a time.
std::string sixteenBitPng(int width, int height, std::uint8_t high, bool interlaced = false);

// A grey JPEG of one shade; a progressive one gets its last scan repeated `repeats` more times.
std::string greyJpeg(int width, int height, std::uint8_t shade, bool progressive = false, int repeats = 0);

// The JPEG with its last scan repeated `times` more times: libjpeg only warns about each repeat
// and works through it, a pass over the whole picture.
std::string withRepeatedLastScan(const std::string& jpeg, int times);

} // namespace fl::test
