/*
 * Reads TGA headers, checks them against the game's rules, decodes the pixels into RGBA row by row
 * (optionally shrinking the picture), and writes TGA files. TgaRowReader keeps a byte position in
 * the file and, for run-length files, the packet in progress. readRow and skipRow move that
 * position forward one row at a time. A read out of order first makes one pass that records where
 * each row starts. decodeTga checks the header, the pixel limit and the work budget, then feeds
 * each row to a ShrinkingImage. TgaWriter and encodeTga write uncompressed or run-length files
 * whose first row is the bottom one.
 */
#include "game/formats/Tga.h"

#include "base/Error.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fl {

namespace {

// The fixed header; the identification field whose length is in byte 0 follows it, and the pixels
// follow that.
constexpr std::size_t kHeaderSize = 18;
const char* const kOperation = "Reading the TGA image";

unsigned byteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Little-endian 16-bit field: the bytes 0x00 0x02 give 512.
unsigned shortAt(std::string_view bytes, std::size_t at)
{
    return byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8);
}

} // namespace

// Reads only the fixed header fields and checks nothing but the length; bit 0x20 of the descriptor
// byte marks a file whose first row is the top one.
TgaInfo readTgaInfo(std::string_view bytes, const std::string& path)
{
    if (bytes.size() < kHeaderSize)
        throw Error(kOperation, path, "header too short");
    TgaInfo info;
    info.colourMapType = static_cast<int>(byteAt(bytes, 1));
    info.imageType = static_cast<int>(byteAt(bytes, 2));
    info.width = static_cast<int>(shortAt(bytes, 12));
    info.height = static_cast<int>(shortAt(bytes, 14));
    info.bits = static_cast<int>(byteAt(bytes, 16));
    info.topLeft = (byteAt(bytes, 17) & 0x20) != 0;
    return info;
}

// Gives the game's refusal text, or nothing when it accepts the header. Type 3 passes the
// 24/32-bit check and meets its own check last: type 2 at 16 bits fails the third check, type 3 at
// 16 bits fails the fifth.
std::optional<std::string> tgaRefusal(const TgaInfo& info)
{
    // In the order the game checks, in its words.
    if (info.imageType != 2 && info.imageType != 10 && info.imageType != 3)
        return "only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported; this one is type "
               + std::to_string(info.imageType);
    if (info.colourMapType != 0)
        return std::string("colormaps not supported");
    if (info.bits != 32 && info.bits != 24 && info.imageType != 3)
        return "only 32 or 24 bit images supported (no colormaps); this one has " + std::to_string(info.bits) + " bits";
    if (info.width == 0 || info.height == 0)
        return std::string("invalid image size");
    if (info.imageType == 3 && info.bits != 8 && info.bits != 24 && info.bits != 32)
        return "illegal pixel_size '" + std::to_string(info.bits) + "'";
    return std::nullopt;
}

// Sets only the pixel limit and leaves every other decoding limit at its default.
Image decodeTga(std::string_view bytes, const std::string& path, TgaRows rows, std::uint64_t maxPixels)
{
    DecodeLimits limits;
    limits.maxPixels = maxPixels;
    return decodeTga(bytes, path, rows, limits);
}

TgaRowReader::TgaRowReader(std::string_view bytes, const std::string& path)
    : bytes_(bytes)
    , path_(path)
    , info_(readTgaInfo(bytes, path))
{
    if (const auto refusal = tgaRefusal(info_))
        throw Error(kOperation, path, *refusal);
    const auto pixels = static_cast<std::uint64_t>(info_.width) * static_cast<std::uint64_t>(info_.height);
    // With an identification field of 5 bytes, the pixels start at offset 23.
    start_ = kHeaderSize + byteAt(bytes, 0); // after the identification field
    if (start_ > bytes.size())
        throw Error(kOperation, path, "header too short");
    // Type 3 at 8 bits gives 1 byte a pixel, 24 bits give 3 and 32 bits give 4.
    bytesPerPixel_ = static_cast<unsigned>(info_.bits) / 8;
    // For a run-length file with 100 bytes left at 4 bytes a pixel, at most 100 / 5 * 128 = 2560
    // pixels are accepted.
    const std::size_t left = bytes.size() - start_;
    // Checked before anything is allocated, so that a short file cannot claim a huge picture: raw
    // pixels take their full size, a run-length packet of 1 + bytesPerPixel bytes makes at most
    // 128 pixels.
    if (info_.imageType == 10 ? pixels > left / (1 + bytesPerPixel_) * 128 : pixels * bytesPerPixel_ > left)
        throw Error(kOperation, path, "file truncated");
    position_.at = start_;
}

// The packet header's low seven bits hold the count minus one and its high bit marks a run. So
// 0x83 is a run of 4 pixels, and 0x02 is 3 raw pixels needing 3 * bytesPerPixel bytes.
void TgaRowReader::startPacket()
{
    if (position_.at >= bytes_.size())
        throw Error(kOperation, path_, "file truncated");
    const unsigned header = byteAt(bytes_, position_.at++);
    position_.left = 1 + (header & 0x7f);
    position_.run = (header & 0x80) != 0;
    // The game wants a packet's bytes whole, even where the picture ends inside it.
    const std::size_t size = position_.run ? bytesPerPixel_ : std::size_t{bytesPerPixel_} * position_.left;
    if (bytes_.size() - position_.at < size)
        throw Error(kOperation, path_, "file truncated");
}

// Writes count pixels as RGBA from the file's BGR(A) order. A gray byte fills all three colours,
// and a pixel without alpha gets 255.
void TgaRowReader::putPixels(std::size_t count, std::uint8_t* rgba)
{
    const auto put = [this](const char* p, std::uint8_t* out) {
        const auto at = [p](int i) { return static_cast<std::uint8_t>(p[i]); };
        if (bytesPerPixel_ == 1) {
            out[0] = out[1] = out[2] = at(0);
            out[3] = 255;
        } else {
            out[0] = at(2);
            out[1] = at(1);
            out[2] = at(0);
            out[3] = bytesPerPixel_ == 4 ? at(3) : std::uint8_t{255};
        }
    };
    // Uncompressed reads need no bounds check here: the constructor made sure all width × height
    // pixels fit in the file.
    if (info_.imageType != 10) {
        for (std::size_t i = 0; i < count; ++i, rgba += 4, position_.at += bytesPerPixel_)
            put(bytes_.data() + position_.at, rgba);
        return;
    }
    while (count > 0) {
        if (position_.left == 0)
            startPacket();
        // A packet can run past the end of the row. Only what the row needs is taken, and the rest
        // stays in position_ for the next call.
        const std::size_t now = std::min<std::size_t>(count, position_.left);
        if (position_.run) {
            put(bytes_.data() + position_.at, rgba);
            // The run's pixel copied over the run, doubling the copied part each time.
            for (std::size_t done = 1; done < now; done *= 2)
                std::copy(rgba, rgba + std::min(done, now - done) * 4, rgba + done * 4);
        } else {
            for (std::size_t i = 0; i < now; ++i, position_.at += bytesPerPixel_)
                put(bytes_.data() + position_.at, rgba + i * 4);
        }
        rgba += now * 4;
        count -= now;
        position_.left -= static_cast<unsigned>(now);
        // A run's single pixel is passed only once the run is used up. A run split across rows
        // therefore gives the same pixel at the start of the next row.
        if (position_.run && position_.left == 0)
            position_.at += bytesPerPixel_;
    }
}

// Walks the packets exactly as putPixels does, without writing anything. A run costs one step
// however long it is.
void TgaRowReader::skipPixels(std::size_t count)
{
    if (info_.imageType != 10) {
        position_.at += count * bytesPerPixel_;
        return;
    }
    while (count > 0) {
        if (position_.left == 0)
            startPacket();
        const std::size_t now = std::min<std::size_t>(count, position_.left);
        if (!position_.run)
            position_.at += now * bytesPerPixel_;
        count -= now;
        position_.left -= static_cast<unsigned>(now);
        if (position_.run && position_.left == 0)
            position_.at += bytesPerPixel_;
    }
}

// The next row in order continues from the current position. For an uncompressed file any other
// row is found by arithmetic: width 64 at 3 bytes, row 2 starts at start_ + 384. A run-length file
// needs the row index, which is built once and may throw on a truncated packet.
void TgaRowReader::readRow(int row, std::uint8_t* rgba)
{
    const auto width = static_cast<std::size_t>(info_.width);
    if (row != nextRow_) {
        if (info_.imageType != 10) {
            position_.at = start_ + static_cast<std::size_t>(row) * width * bytesPerPixel_;
        } else {
            if (rowStarts_.empty()) {
                // One pass over the packets, keeping where each row starts.
                position_ = Position{};
                position_.at = start_;
                rowStarts_.reserve(static_cast<std::size_t>(info_.height));
                for (int y = 0; y < info_.height; ++y) {
                    // The saved position includes the packet in progress, so a row that starts
                    // inside a packet resumes there.
                    rowStarts_.push_back(position_);
                    skipPixels(width);
                }
            }
            position_ = rowStarts_[static_cast<std::size_t>(row)];
        }
    }
    putPixels(width, rgba);
    nextRow_ = row + 1;
}

// Passes over one row without decoding it, keeping the position and nextRow_ in step.
void TgaRowReader::skipRow()
{
    skipPixels(static_cast<std::size_t>(info_.width));
    ++nextRow_;
}

Image decodeTga(std::string_view bytes, const std::string& path, TgaRows rows, const DecodeLimits& limits)
{
    const TgaInfo info = readTgaInfo(bytes, path);
    if (const auto refusal = tgaRefusal(info))
        throw Error(kOperation, path, *refusal);
    const auto pixels = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    // Checked from the header alone, before the reader's size checks run.
    if (pixels > limits.maxPixels)
        throw Error(kOperation, path,
                    "the picture is " + std::to_string(info.width) + "x" + std::to_string(info.height)
                        + ", larger than this program decodes");
    TgaRowReader reader(bytes, path);
    // With a budget, the pixels are spent from it; without one, the pixel count must not exceed
    // decodeWorkFor of itself.
    if (limits.budget ? !limits.budget->spend(pixels) : pixels > decodeWorkFor(pixels))
        throw Error(kOperation, path, "decoding it takes more work than is left for it");

    // The game takes the file's first row as the bottom one (the last in memory); as declared, a
    // top-left file's first row is the top one.
    const bool firstRowOnTop = rows == TgaRows::Declared && info.topLeft;
    ShrinkingImage image(info.width, info.height, halvingsToFit(info.width, info.height, limits.maxSide));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
    // When shrinking, only one row of each block is decoded: passing over a row costs a step a
    // packet, decoding it a step a pixel.
    for (int y = 0; y < info.height; ++y) {
        // In a bottom-first file of height 4, file row 0 goes to row 3 in memory.
        const int target = firstRowOnTop ? y : info.height - 1 - y;
        // Rows left out by the shrinking are still passed over, so that the reader stays at the
        // right place in the file.
        if (!image.sampledRow(target)) {
            reader.skipRow();
            continue;
        }
        // Every file row is either read or skipped in order, so here row always equals nextRow_
        // and no row index is built.
        reader.readRow(y, row.data());
        image.putRow(target, row.data());
    }
    return image.finish();
}

// The header holds type 10 or 2, the little-endian sizes and the bit depth; the identification
// field is empty.
TgaWriter::TgaWriter(int width, int height, int bits, bool runLength)
    : width_(static_cast<std::size_t>(width))
    , bytesPerPixel_(static_cast<unsigned>(bits) / 8)
    , runLength_(runLength)
    , out_(kHeaderSize, '\0')
{
    out_[2] = static_cast<char>(runLength ? 10 : 2);
    out_[12] = static_cast<char>(width & 0xff);
    out_[13] = static_cast<char>((width >> 8) & 0xff);
    out_[14] = static_cast<char>(height & 0xff);
    out_[15] = static_cast<char>((height >> 8) & 0xff);
    out_[16] = static_cast<char>(bits);
    out_[17] = static_cast<char>(bits == 32 ? 8 : 0); // alpha bits; first row at the bottom
    // Only an uncompressed file's size is known in advance.
    if (!runLength)
        out_.reserve(kHeaderSize + width_ * bytesPerPixel_ * static_cast<std::size_t>(height));
}

// Writes a pixel in the file's BGR(A) order.
void TgaWriter::putPixel(const std::uint8_t* rgba)
{
    out_.push_back(static_cast<char>(rgba[2]));
    out_.push_back(static_cast<char>(rgba[1]));
    out_.push_back(static_cast<char>(rgba[0]));
    if (bytesPerPixel_ == 4)
        out_.push_back(static_cast<char>(rgba[3]));
}

// Pixels are compared on bytesPerPixel_ bytes only, so at 24 bits two pixels that differ in alpha
// alone count as equal. Packets never cross the end of the row.
void TgaWriter::putRow(const std::uint8_t* rgba)
{
    const auto same = [this, rgba](std::size_t a, std::size_t b) {
        return std::equal(rgba + a * 4, rgba + a * 4 + bytesPerPixel_, rgba + b * 4);
    };
    if (!runLength_) {
        for (std::size_t x = 0; x < width_; ++x)
            putPixel(rgba + x * 4);
        return;
    }
    // Packets within the row: a run of two or more equal pixels, or raw pixels up to the next run.
    std::size_t x = 0;
    while (x < width_) {
        std::size_t run = 1;
        // A run holds at most 128 pixels; five equal pixels give the header 0x84.
        while (x + run < width_ && run < 128 && same(x, x + run))
            ++run;
        if (run >= 2) {
            out_.push_back(static_cast<char>(0x80 | (run - 1)));
            putPixel(rgba + x * 4);
            x += run;
            continue;
        }
        std::size_t raw = 1;
        // A raw packet stops where two equal pixels begin, so they can start the next run. A B C C
        // gives a raw packet of A B (0x01), then a run of C C (0x81).
        while (x + raw < width_ && raw < 128 && !(x + raw + 1 < width_ && same(x + raw, x + raw + 1)))
            ++raw;
        out_.push_back(static_cast<char>(raw - 1));
        for (std::size_t i = 0; i < raw; ++i)
            putPixel(rgba + (x + i) * 4);
        x += raw;
    }
}

// Always writes 32-bit uncompressed data, with the image's last row first, because the file's
// first row is the bottom one.
std::string encodeTga(const Image& image)
{
    std::string out(kHeaderSize, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(image.width & 0xff);
    out[13] = static_cast<char>((image.width >> 8) & 0xff);
    out[14] = static_cast<char>(image.height & 0xff);
    out[15] = static_cast<char>((image.height >> 8) & 0xff);
    out[16] = 32;
    out[17] = 8; // eight alpha bits, first row at the bottom
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    out.reserve(kHeaderSize + stride * static_cast<std::size_t>(image.height));
    for (std::size_t row = static_cast<std::size_t>(image.height); row-- > 0;) {
        const std::uint8_t* in = image.rgba.data() + row * stride;
        for (std::size_t x = 0; x < stride; x += 4) {
            out.push_back(static_cast<char>(in[x + 2]));
            out.push_back(static_cast<char>(in[x + 1]));
            out.push_back(static_cast<char>(in[x]));
            out.push_back(static_cast<char>(in[x + 3]));
        }
    }
    return out;
}

} // namespace fl
