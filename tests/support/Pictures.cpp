/*
 * Builds picture files, either byte by byte or through zlib and libjpeg. PNGs are put together
 * from chunks made by pngChunk. Their IDAT data comes from zlibOf in one call, or, in
 * sixteenBitPng, from a zlib stream fed one row at a time. TGAs start with the header from
 * tgaHeader. JPEGs come from jpegOf, and withRepeatedLastScan copies the last scan segment of a
 * finished JPEG. The functions share no state.
 */
#include "support/Pictures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

namespace fl::test {

std::string bigEndian(std::uint32_t value)
{
    // Each char keeps the low byte of its shift: 0x01020304 gives the bytes 01 02 03 04.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
    // The CRC, zlib's crc32 started from 0, covers the type and the data but not the length.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + typed + bigEndian(crc);
}

std::string zlibOf(const std::string& raw, int level)
{
    // compressBound is the worst-case size, so one compress2 call fits. size then holds the real
    // length, and out is cut down to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), level);
    out.resize(size);
    return out;
}

std::string pngFile(const std::string& ihdrChunk, const std::string& before, const std::string& rows, int level)
{
    // The signature is given an explicit length of 8 because it is written as a literal. All rows
    // go into a single IDAT, followed by an empty IEND.
    return std::string("\x89PNG\r\n\x1A\n", 8) + ihdrChunk + before + pngChunk("IDAT", zlibOf(rows, level))
           + pngChunk("IEND", "");
}

std::string pngBytes(int width, int height)
{
    // The IHDR data is width, height, then bit depth 8, colour type 2 (RGB), and zero compression,
    // filter and interlace.
    const std::string header = bigEndian(static_cast<std::uint32_t>(width))
                               + bigEndian(static_cast<std::uint32_t>(height)) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string raw;
    for (int y = 0; y < height; ++y)
        raw += std::string(1, '\0') + std::string(static_cast<std::size_t>(width * 3), '\x7f');
    return pngFile(pngChunk("IHDR", header), "", raw, Z_DEFAULT_COMPRESSION);
}

std::string tgaHeader(int type, int bits, int width, int height, int descriptor, int idLength, int colourMapType)
{
    // The fields left at zero are the colour map specification and the picture's origin.
    std::string bytes(18, '\0');
    bytes[0] = static_cast<char>(idLength);
    bytes[1] = static_cast<char>(colourMapType);
    bytes[2] = static_cast<char>(type);
    // Width and height are stored little-endian, low byte first.
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(bits);
    bytes[17] = static_cast<char>(descriptor);
    return bytes;
}

std::string jpegOf(const std::vector<std::uint8_t>& pixels, int width, int height, int components,
                   const JpegOptions& options)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg's standard error manager ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself; it is released with free further down.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // 1 component means grey, 3 means RGB, and any other count is taken as CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults reads in_color_space, so it must come after it. Quality, progression and
    // arithmetic coding are set afterwards, because the defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (info.next_scanline < info.image_height) {
        // Each row starts at next_scanline * rowSize, so pixels must hold width * components *
        // height bytes.
        JSAMPROW pointer = const_cast<std::uint8_t*>(pixels.data()) + info.next_scanline * rowSize;
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

std::string jpegBytes(int width, int height, bool progressive)
{
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3,
                                           0x80);
    // The braces fill quality and progressive; arithmetic stays false.
    return jpegOf(pixels, width, height, 3, {75, progressive});
}

std::string runLengthTga(int width, int height, int bits, const std::vector<std::uint8_t>& bgra)
{
    // Alpha bits; first row at the bottom.
    std::string bytes = tgaHeader(10, bits, width, height, bits == 32 ? 8 : 0);
    // In a TGA run-length packet header, the high bit marks a run and 127 in the low seven bits
    // means 128 pixels. The pixel's bits / 8 bytes follow.
    std::string run(1, static_cast<char>(0xFF));
    for (int i = 0; i < bits / 8; ++i)
        run += static_cast<char>(bgra[static_cast<std::size_t>(i)]);
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // One packet per 128 pixels, rounded up: 300 pixels give 3 packets.
    for (std::uint64_t done = 0; done < pixels; done += 128)
        bytes += run;
    return bytes;
}

std::string sixteenBitPng(int width, int height, std::uint8_t high, bool interlaced)
{
    std::string header = bigEndian(static_cast<std::uint32_t>(width)) + bigEndian(static_cast<std::uint32_t>(height));
    // The IHDR data is bit depth 16 (0x10), colour type 6 (RGBA), zero compression and filter,
    // then the interlace flag.
    header += std::string("\x10\x06\x00\x00", 4) + static_cast<char>(interlaced ? 1 : 0);
    // Interlaced rows of every pass are no longer than a full row: feeding full rows for the
    // first pass' count gives too much data, so interlaced pictures are small ones built exactly.
    std::vector<std::vector<unsigned char>> rows;
    // Each row is one filter byte followed by w * 8 sample bytes (four channels of two bytes
    // each). Odd indices are the upper bytes, set to high, and the lower bytes stay 0. A pass of
    // width 0 adds no rows, not even filter bytes.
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
        // The loop goes round again while deflate fills the whole buffer, since more output may be
        // waiting. With Z_FINISH this drains the stream.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            packed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    if (interlaced) {
        // These are the seven Adam7 pass sizes. For 10×10 they are 2×2, 1×2, 3×1, 2×3, 5×2, 5×5
        // and 10×5, which makes 100 pixels in all.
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
        // One row is built and fed h times, so memory holds a single row however tall the picture
        // is.
        addRows(w, 1);
        for (std::size_t y = 0; y < h; ++y)
            feed(rows[0], Z_NO_FLUSH);
    }
    // Empty input with Z_FINISH flushes the rest of the stream.
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed)
           + pngChunk("IEND", "");
}

std::string greyJpeg(int width, int height, std::uint8_t shade, bool progressive, int repeats)
{
    // A single byte per pixel, as the picture is grey (one component).
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), shade);
    const std::string bytes = jpegOf(pixels, width, height, 1, {75, progressive});
    return repeats == 0 ? bytes : withRepeatedLastScan(bytes, repeats);
}

std::string withRepeatedLastScan(const std::string& jpeg, int times)
{
    // rfind finds the last start-of-scan marker and the end-of-image marker. The copied scan runs
    // from that marker up to the end marker, so it includes the scan's header and its coded data.
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    const std::size_t end = jpeg.rfind("\xFF\xD9");
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string many = jpeg.substr(0, end);
    for (int i = 0; i < times; ++i)
        many += scan;
    // The end-of-image marker is put back after the copies.
    return many + "\xFF\xD9";
}

} // namespace fl::test
