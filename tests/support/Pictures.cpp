#include "support/Pictures.h"

#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

namespace fl::test {

namespace {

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

} // namespace

std::string runLengthTga(int width, int height, int bits, const std::vector<std::uint8_t>& bgra)
{
    std::string bytes(18, '\0');
    bytes[2] = 10;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(bits);
    bytes[17] = static_cast<char>(bits == 32 ? 8 : 0); // alpha bits; first row at the bottom
    std::string run(1, static_cast<char>(0xFF));
    for (int i = 0; i < bits / 8; ++i)
        run += static_cast<char>(bgra[static_cast<std::size_t>(i)]);
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    for (std::uint64_t done = 0; done < pixels; done += 128)
        bytes += run;
    return bytes;
}

std::string sixteenBitPng(int width, int height, std::uint8_t high, bool interlaced)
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

std::string greyJpeg(int width, int height, std::uint8_t shade, bool progressive, int repeats)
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
    return repeats == 0 ? bytes : withRepeatedLastScan(bytes, repeats);
}

std::string withRepeatedLastScan(const std::string& jpeg, int times)
{
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    const std::size_t end = jpeg.rfind("\xFF\xD9");
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string many = jpeg.substr(0, end);
    for (int i = 0; i < times; ++i)
        many += scan;
    return many + "\xFF\xD9";
}

} // namespace fl::test
