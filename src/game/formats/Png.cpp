/*
 * Reads and writes PNG images, decoding the way the game's own reader does. readPngInfo parses the
 * IHDR chunk. decodePng checks it against the game's and this program's size limits, walks the
 * chunks with Chunks to gather the palette, transparency and the run of IDAT data, then inflates
 * with Inflater one row at a time. Each row is unfiltered against the row above and its pixels are
 * turned into RGBA by PixelConverter; they pass through a ShrinkingImage for plain pictures or go
 * straight into a reduced image for interlaced ones. encodePng writes 8-bit RGB or RGBA with a
 * per-row filter choice and a single IDAT chunk.
 */
#include "game/formats/Png.h"

#include "base/Error.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include <zlib.h>

namespace fl {

namespace {

const char* const kOperation = "Reading the PNG image";
constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);

// Big-endian, as PNG stores every integer; the callers make sure four bytes exist at at.
std::uint32_t bigLong(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Packs a four-letter chunk name into the number bigLong reads from a chunk's type field, so
// chunkType("IDAT") equals the type of an IDAT chunk.
constexpr std::uint32_t chunkType(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16)
           | (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

struct Chunk {
    std::uint32_t type;
    std::string_view data;
};

// Walks the chunks from one offset on, as the game's reader does: a chunk whose data and checksum
// do not fit ends the walk, and a chunk of length 0 is taken as its 8-byte header alone (the game
// does not skip its checksum either; IEND is such a chunk).
class Chunks {
public:
    explicit Chunks(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    // The type of the chunk at the current position; nothing when its header does not fit.
    std::optional<std::uint32_t> peekType() const
    {
        if (bytes_.size() - at_ < 8)
            return std::nullopt;
        return bigLong(bytes_, at_ + 4);
    }

    // Moves past the chunk at the current position; false when it does not fit.
    bool skip()
    {
        const auto chunk = read();
        if (!chunk)
            return false;
        at_ = chunk->next;
        return true;
    }

    // The data of the chunk at the current position, moving past it; nothing when it is empty or
    // does not fit (the game reads no empty palette or transparency chunk).
    std::optional<std::string_view> take()
    {
        const auto chunk = read();
        // An empty chunk is left in place, with the position unmoved, so a caller that wants to go
        // past it must call skip().
        if (!chunk || chunk->data.empty())
            return std::nullopt;
        at_ = chunk->next;
        return chunk->data;
    }

    // Moves to the next chunk of this type; false when the walk ends first.
    bool find(std::uint32_t type)
    {
        // The chunk found is not consumed; take() then reads it.
        while (true) {
            const auto found = peekType();
            if (!found)
                return false;
            if (*found == type)
                return true;
            if (!skip())
                return false;
        }
    }

    void rewind(std::size_t at) { at_ = at; }

private:
    struct Span {
        std::string_view data;
        std::size_t next;
    };

    std::optional<Span> read() const
    {
        if (bytes_.size() - at_ < 8)
            return std::nullopt;
        // Held in 64 bits so that length + 4 cannot wrap for a length near 2^32.
        const std::uint64_t length = bigLong(bytes_, at_);
        if (length == 0)
            return Span{{}, at_ + 8};
        // The data and its 4-byte checksum must both lie inside the bytes: a length of 100 at
        // position 33 needs 33 + 8 + 100 + 4 = 145 bytes.
        if (length + 4 > bytes_.size() - at_ - 8)
            return std::nullopt;
        return Span{bytes_.substr(at_ + 8, static_cast<std::size_t>(length)),
                    at_ + 8 + static_cast<std::size_t>(length) + 4};
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

struct Layout {
    unsigned bytesPerPixel; // for filtering: 1 for samples below 8 bits
    unsigned pixelsPerByte; // more than 1 for samples below 8 bits
};

// Only the pairs of colour type and depth that PNG allows are accepted. 16-bit RGB gives 3 * 16 /
// 8 = 6 bytes a pixel; 2-bit grey gives 1 byte for filtering and 4 pixels a byte.
std::optional<Layout> layoutOf(int colourType, int bitDepth)
{
    const auto sub = [bitDepth]() { return Layout{1, 8 / static_cast<unsigned>(bitDepth)}; };
    const auto whole = [bitDepth](unsigned channels) {
        return Layout{channels * static_cast<unsigned>(bitDepth) / 8, 1};
    };
    switch (colourType) {
    case 0:
        if (bitDepth == 1 || bitDepth == 2 || bitDepth == 4)
            return sub();
        if (bitDepth == 8 || bitDepth == 16)
            return whole(1);
        break;
    case 2:
        if (bitDepth == 8 || bitDepth == 16)
            return whole(3);
        break;
    case 3:
        if (bitDepth == 1 || bitDepth == 2 || bitDepth == 4)
            return sub();
        if (bitDepth == 8)
            return whole(1);
        break;
    case 4:
        if (bitDepth == 8 || bitDepth == 16)
            return whole(2);
        break;
    case 6:
        if (bitDepth == 8 || bitDepth == 16)
            return whole(4);
        break;
    default:
        break;
    }
    return std::nullopt;
}

// a is left, b above and c above-left, with ties going to a, then b. For a=10, b=20, c=15: p=15,
// distances 5, 5 and 0, so c is chosen.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the filter of one row of rowBytes bytes (after its filter type byte), in place; up is the
// row above, already unfiltered, or null for a pass's first row.
bool unfilterRow(std::uint8_t* row, const std::uint8_t* up, std::size_t rowBytes, unsigned bytesPerPixel)
{
    const unsigned filter = row[0];
    ++row;
    // With samples below 8 bits bytesPerPixel is 1, so every byte is filtered.
    const std::size_t usable = rowBytes / bytesPerPixel * bytesPerPixel;
    for (std::size_t i = 0; i < usable; ++i) {
        // Bytes in the first pixel, and all bytes of a pass's first row, take 0 for the neighbours
        // they lack.
        const std::uint8_t left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
        const std::uint8_t above = up ? up[i] : 0;
        const std::uint8_t aboveLeft = up && i >= bytesPerPixel ? up[i - bytesPerPixel] : 0;
        switch (filter) {
        case 0:
            break;
        case 1:
            row[i] = static_cast<std::uint8_t>(row[i] + left);
            break;
        case 2:
            row[i] = static_cast<std::uint8_t>(row[i] + above);
            break;
        case 3:
            // The sum is taken in int, so 200 and 100 average to 150 with no 8-bit wrap before the
            // division.
            row[i] = static_cast<std::uint8_t>(row[i] + (left + above) / 2);
            break;
        case 4:
            row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, above, aboveLeft));
            break;
        default:
            // An unknown type returns at the first byte, leaving the row as it was.
            return false;
        }
    }
    return true;
}

struct Palette {
    // Four bytes an entry. decodePng sets every alpha to 255 and every colour starts at 0, so an
    // index past the PLTE entries reads as opaque black.
    std::array<std::uint8_t, 256 * 4> rgba{};
    bool hasTransparentColour = false;
    std::array<std::uint8_t, 6> transparent{}; // 16-bit samples, big-endian, as tRNS holds them
};

class PixelConverter {
public:
    PixelConverter(const PngInfo& info, const Palette& palette)
        : info_(info)
        , palette_(palette)
    {
    }

    // One pixel from its sample bytes (or, below 8 bits, from the sample value in in[0]).
    void convert(const std::uint8_t* in, std::uint8_t* out) const
    {
        const auto& t = palette_.transparent;
        const bool keyed = palette_.hasTransparentColour;
        const bool wide = info_.bitDepth == 16;
        switch (info_.colourType) {
        case 0: {
            std::uint8_t grey = in[0];
            if (info_.bitDepth < 8)
                grey = static_cast<std::uint8_t>(in[0] * (0xFF / ((1 << info_.bitDepth) - 1)));
            out[0] = out[1] = out[2] = grey;
            // The game compares the low byte of the key with a sample below 16 bits.
            const bool clear = wide ? (t[0] == in[0] && t[1] == in[1]) : t[1] == in[0];
            out[3] = keyed && clear ? 0 : 0xFF;
            break;
        }
        case 2: {
            const unsigned step = wide ? 2 : 1;
            // 16-bit samples keep only their high byte, which sits step bytes apart.
            out[0] = in[0];
            out[1] = in[step];
            out[2] = in[2 * step];
            const bool clear = wide ? (t[0] == in[0] && t[1] == in[1] && t[2] == in[2] && t[3] == in[3] && t[4] == in[4]
                                       && t[5] == in[5])
                                    : (t[1] == in[0] && t[3] == in[1] && t[5] == in[2]);
            out[3] = keyed && clear ? 0 : 0xFF;
            break;
        }
        // in[0] is at most 255 at 8 bits or fewer, so it always falls inside the 256-entry table.
        case 3:
            for (int i = 0; i < 4; ++i)
                out[i] = palette_.rgba[in[0] * 4u + static_cast<unsigned>(i)];
            break;
        case 4:
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[wide ? 2 : 1];
            break;
        // layoutOf lets no colour type but 6 reach here.
        default: // 6
            out[0] = in[0];
            out[1] = in[wide ? 2 : 1];
            out[2] = in[wide ? 4 : 2];
            out[3] = in[wide ? 6 : 3];
            break;
        }
    }

private:
    const PngInfo& info_;
    const Palette& palette_;
};

struct Pass {
    // The i-th column and j-th row of a pass, which is width by height, is the picture's pixel (x0
    // + i*dx, y0 + j*dy).
    std::size_t x0, dx, y0, dy, width, height;
};

std::vector<Pass> passesOf(const PngInfo& info)
{
    const auto w = static_cast<std::size_t>(info.width);
    const auto h = static_cast<std::size_t>(info.height);
    if (!info.interlaced)
        return {{0, 1, 0, 1, w, h}};
    // The seven Adam7 passes, each count rounded up over the positions the pass covers: for a
    // width of 10, pass 1 has (10+7)/8 = 2 columns (0 and 8) and pass 2 has (10+3)/8 = 1 (column
    // 4).
    return {
        {0, 8, 0, 8, (w + 7) / 8, (h + 7) / 8},
        {4, 8, 0, 8, (w + 3) / 8, (h + 7) / 8},
        {0, 4, 4, 8, (w + 3) / 4, (h + 3) / 8},
        {2, 4, 0, 4, (w + 1) / 4, (h + 3) / 4},
        {0, 2, 2, 4, (w + 1) / 2, (h + 1) / 4},
        {1, 2, 0, 2, w / 2, (h + 1) / 2},
        {0, 1, 1, 2, w, h / 2},
    };
}

// The raw deflate data (the zlib stream without its 2-byte header and 4-byte checksum, as the game
// takes it) unpacked a row at a time, so that only two rows are held however large the picture.
class Inflater {
public:
    explicit Inflater(std::string_view compressed)
    {
        // Negative window bits make zlib expect raw deflate, which is why decodePng strips the
        // zlib header and checksum first.
        ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream_.avail_in = static_cast<uInt>(compressed.size());
    }
    ~Inflater()
    {
        // After fail() has cleared ok_, broken_ still records that initialisation succeeded, so
        // inflateEnd runs exactly when inflateInit2 succeeded.
        if (ok_ || broken_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Exactly size bytes into out; false when the stream is broken or ends first.
    bool read(std::uint8_t* out, std::size_t size)
    {
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(size);
        while (ok_ && stream_.avail_out > 0) {
            // The stream ended before size bytes came out, so the data is shorter than the
            // picture.
            if (ended_)
                return fail();
            // All input is given at once, so any result other than Z_OK or Z_STREAM_END, running
            // out of input included, fails the read.
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                ended_ = true;
            else if (result != Z_OK)
                return fail();
        }
        return ok_;
    }

    // True when the stream ends where the reading stopped (no byte more).
    bool endsHere()
    {
        if (!ok_)
            return false;
        if (ended_)
            return true;
        std::uint8_t spare = 0;
        stream_.next_out = &spare;
        stream_.avail_out = 1;
        // Z_FINISH into a one-byte buffer succeeds only if the stream ends without producing a
        // byte, so data beyond the last row is refused.
        return inflate(&stream_, Z_FINISH) == Z_STREAM_END && stream_.avail_out == 1;
    }

private:
    bool fail()
    {
        // Only a stream that had been initialised is marked broken.
        broken_ = broken_ || ok_;
        ok_ = false;
        return false;
    }

    z_stream stream_{};
    bool ok_ = false;
    bool broken_ = false;
    bool ended_ = false;
};

} // namespace

PngInfo readPngInfo(std::string_view bytes, const std::string& path)
{
    if (bytes.substr(0, 8) != kSignature)
        throw Error(kOperation, path, "it is no PNG (no PNG signature)");
    // 29 bytes cover the signature, the IHDR length and type, and its 13 data bytes; the length
    // must be exactly 13.
    if (bytes.size() < 8 + 8 + 13 || bigLong(bytes, 8) != 13 || bigLong(bytes, 12) != chunkType("IHDR"))
        throw Error(kOperation, path, "it does not start with a header chunk (IHDR)");
    PngInfo info;
    const std::uint32_t width = bigLong(bytes, 16);
    const std::uint32_t height = bigLong(bytes, 20);
    // A value above INT_MAX becomes -1, so decodePng refuses it as an invalid size instead of a
    // conversion making it some other negative number.
    info.width = width > 0x7FFFFFFF ? -1 : static_cast<int>(width);
    info.height = height > 0x7FFFFFFF ? -1 : static_cast<int>(height);
    // IHDR data starts at 16: width, height, then depth at 24, colour type at 25, compression at
    // 26, filter at 27 and interlace at 28.
    info.bitDepth = static_cast<unsigned char>(bytes[24]);
    info.colourType = static_cast<unsigned char>(bytes[25]);
    info.interlaced = bytes[28] != 0;
    return info;
}

Image decodePng(std::string_view bytes, const std::string& path, std::uint64_t maxPixels)
{
    DecodeLimits limits;
    limits.maxPixels = maxPixels;
    return decodePng(bytes, path, limits);
}

Image decodePng(std::string_view bytes, const std::string& path, const DecodeLimits& limits)
{
    const std::uint64_t maxPixels = limits.maxPixels;
    const PngInfo info = readPngInfo(bytes, path);
    const auto refuse = [&path](const std::string& reason) { throw Error(kOperation, path, reason); };
    // The four checksum bytes after IHDR must be present, since the chunk walk starts just after
    // them.
    if (bytes.size() < 8 + 8 + 13 + 4)
        refuse("the header chunk is cut short");
    // The game's limit: four bytes a pixel must stay below 2^29.
    if (info.width <= 0 || info.height <= 0
        || static_cast<std::uint64_t>(info.width) > 0x1FFFFFFFu / 4 / static_cast<std::uint64_t>(info.height))
        refuse("invalid image size");
    // Dividing keeps the test above free of overflow: for a height of 8192 the width may be at
    // most 0x1FFFFFFF / 4 / 8192 = 16383. With both that small, this product fits too.
    const auto pixels = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    if (pixels > maxPixels || info.width > kMaxDecodedSide || info.height > kMaxDecodedSide)
        refuse("the picture is " + std::to_string(info.width) + "x" + std::to_string(info.height)
               + ", larger than this program decodes");
    if (bytes[26] != 0 || bytes[27] != 0)
        refuse("unknown compression or filter method");
    // readPngInfo takes any non-zero byte as interlaced, so this test limits the method to 0
    // (none) and 1 (Adam7).
    if (static_cast<unsigned char>(bytes[28]) > 1)
        refuse("unknown interlace method");
    const auto layout = layoutOf(info.colourType, info.bitDepth);
    if (!layout)
        refuse("colour type " + std::to_string(info.colourType) + " with " + std::to_string(info.bitDepth)
               + "-bit samples is no PNG kind");

    constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;
    Chunks chunks(bytes);
    // The search for PLTE and tRNS starts just after IHDR and its checksum.
    chunks.rewind(kAfterHeader);
    Palette palette;
    // Every entry starts opaque; a tRNS chunk may lower the first ones.
    for (std::size_t i = 0; i < 256; ++i)
        palette.rgba[i * 4 + 3] = 0xFF;
    if (info.colourType == 3) {
        if (!chunks.find(chunkType("PLTE")))
            refuse("it has no palette (PLTE)");
        const auto plte = chunks.take();
        if (!plte)
            refuse("its palette is empty or cut short");
        if (plte->size() % 3 != 0)
            refuse("its palette's size is not a multiple of 3");
        // More than 256 entries would overrun the game's table; no encoder writes them.
        if (plte->size() > 256 * 3)
            refuse("its palette has more than 256 colours");
        for (std::size_t i = 0; i < plte->size() / 3; ++i) {
            for (std::size_t c = 0; c < 3; ++c)
                palette.rgba[i * 4 + c] = static_cast<std::uint8_t>((*plte)[i * 3 + c]);
        }
    }
    // For a palette picture the search goes on from just after PLTE, so only a tRNS that follows
    // the palette is used; for other kinds it starts after IHDR.
    if (chunks.find(chunkType("tRNS"))) {
        const auto trns = chunks.take();
        if (!trns)
            refuse("its transparency chunk (tRNS) is empty or cut short");
        const std::string_view data = *trns;
        if (info.colourType == 0 || info.colourType == 2) {
            // Grey holds one 16-bit key (2 bytes), RGB three (6 bytes).
            if (data.size() != (info.colourType == 0 ? 2u : 6u))
                refuse("its transparency chunk (tRNS) has a wrong size");
            palette.hasTransparentColour = true;
            for (std::size_t i = 0; i < data.size(); ++i)
                palette.transparent[i] = static_cast<std::uint8_t>(data[i]);
        } else if (info.colourType == 3) {
            if (data.size() > 256)
                refuse("its transparency chunk (tRNS) has more than 256 entries");
            // Entries beyond the tRNS data keep alpha 255.
            for (std::size_t i = 0; i < data.size(); ++i)
                palette.rgba[i * 4 + 3] = static_cast<std::uint8_t>(data[i]);
        } else {
            refuse("a transparency chunk (tRNS) in a picture with an alpha channel");
        }
    }

    // The image data: every IDAT chunk in a row from the first, followed by some other chunk.
    chunks.rewind(8);
    // The walk starts at IHDR again and steps over it and every other chunk up to the first IDAT.
    if (!chunks.find(chunkType("IDAT")))
        refuse("it has no image data (IDAT)");
    std::string compressed;
    while (chunks.peekType() == chunkType("IDAT")) {
        const auto idat = chunks.take();
        // An empty IDAT gives nothing from take() and is stepped over by skip(); one that does not
        // fit makes skip() fail too and is refused.
        if (!idat && !chunks.skip())
            refuse("its image data is cut short");
        if (idat)
            compressed.append(*idat);
    }
    if (!chunks.peekType())
        refuse("its image data is cut short (no chunk after it)");
    // At least six bytes, so that the substr below, which drops 2 header bytes and 4 checksum
    // bytes, has a non-negative length.
    if (compressed.size() < 2 + 4)
        refuse("its image data is cut short");

    // With a budget, the pixel count is spent from it; without one, it is checked against
    // decodeWorkFor for the same count.
    if (limits.budget ? !limits.budget->spend(pixels) : pixels > decodeWorkFor(pixels))
        refuse("decoding it takes more work than is left for it");

    // Rows are unpacked, unfiltered and converted one at a time. A non-interlaced picture is
    // shrunk by averaging; an interlaced one's passes are scattered over the picture, so a shrunk
    // one takes the top-left pixel of each block.
    const int halvings = halvingsToFit(info.width, info.height, limits.maxSide);
    // Two halvings give a factor of 4: only every fourth row and column of an interlaced picture
    // is kept.
    const std::size_t factor = std::size_t{1} << halvings;
    // An interlaced picture goes straight into its scattered copy: the shrinking one is not made
    // at full size beside it.
    std::optional<ShrinkingImage> shrinking;
    if (!info.interlaced)
        shrinking.emplace(info.width, info.height, halvings);
    Image scattered;
    if (info.interlaced) {
        // Rounded down, with a floor of 1: a width of 5 halved once keeps 2 columns, so column 4
        // (4/2 = 2) falls outside and the bounds test below skips it.
        scattered.width = std::max(1, info.width >> halvings);
        scattered.height = std::max(1, info.height >> halvings);
        scattered.rgba.resize(static_cast<std::size_t>(scattered.width) * static_cast<std::size_t>(scattered.height)
                              * 4);
    }
    const PixelConverter converter(info, palette);
    const auto width = static_cast<std::size_t>(info.width);
    // Only a plain picture needs a full-width RGBA row to hand to the shrinking image.
    std::vector<std::uint8_t> converted(info.interlaced ? 0 : width * 4);
    Inflater inflater(std::string_view(compressed).substr(2, compressed.size() - 6));
    bool badFilter = false;
    // Throws as soon as a read or the final end check fails, so a short or overlong stream is
    // reported ahead of any bad filter.
    const auto unpacked = [&path](bool whole) {
        if (!whole)
            throw Error(kOperation, path, "its image data does not unpack to the picture's size");
    };
    for (const Pass& pass : passesOf(info)) {
        // Bytes in one pass row: 5 pixels of 2-bit grey take (5*1 + 3)/4 = 2 bytes, and 5 RGB
        // pixels of 8 bits take 15.
        const std::size_t bytesPerRow =
            (pass.width * layout->bytesPerPixel + layout->pixelsPerByte - 1) / layout->pixelsPerByte;
        // A pass with no columns, as in a picture narrower than 5 pixels, has no rows in the data
        // at all, not even filter bytes.
        if (bytesPerRow == 0)
            continue;
        // Each buffer holds the filter byte and then the row. They swap after each row, so up
        // holds the previous unfiltered row, and each pass's first row is given no row above,
        // since passes are filtered separately.
        std::vector<std::uint8_t> row(bytesPerRow + 1);
        std::vector<std::uint8_t> up(bytesPerRow + 1);
        for (std::size_t y = 0; y < pass.height; ++y) {
            unpacked(inflater.read(row.data(), row.size()));
            // A bad filter is told only once the data is known to unpack whole, as before.
            badFilter =
                badFilter
                || !unfilterRow(row.data(), y > 0 ? up.data() + 1 : nullptr, bytesPerRow, layout->bytesPerPixel);
            // Once a bad filter has been seen, unfilterRow is no longer called and no pixel is
            // converted, but the remaining rows are still inflated.
            if (!badFilter) {
                const std::uint8_t* samples = row.data() + 1;
                // Row y and column x of a pass land at the picture's (y0 + y*dy, x0 + x*dx); for a
                // plain picture that is simply (y, x).
                const std::size_t outRow = pass.y0 + y * pass.dy;
                for (std::size_t x = 0; x < pass.width; ++x) {
                    const std::size_t outColumn = pass.x0 + x * pass.dx;
                    std::uint8_t* target = nullptr;
                    // An interlaced pixel is kept only on the grid of every factor-th row and
                    // column, and only where the reduced image has room for it.
                    if (!info.interlaced)
                        target = converted.data() + outColumn * 4;
                    else if (outRow % factor == 0 && outColumn % factor == 0
                             && outRow / factor < static_cast<std::size_t>(scattered.height)
                             && outColumn / factor < static_cast<std::size_t>(scattered.width))
                        target =
                            scattered.rgba.data()
                            + ((outRow / factor) * static_cast<std::size_t>(scattered.width) + outColumn / factor) * 4;
                    if (!target)
                        continue;
                    std::uint8_t sample[8];
                    const std::uint8_t* in;
                    if (layout->pixelsPerByte > 1) {
                        const auto depth = static_cast<unsigned>(info.bitDepth);
                        // Samples below 8 bits are packed from the most significant bit: the 2-bit
                        // sample at x = 5 starts at bit 10, in byte 1 with a shift of 8 - 2 - 2 =
                        // 4.
                        const std::size_t bit = x * depth;
                        const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
                        sample[0] = static_cast<std::uint8_t>((samples[bit / 8] >> shift) & ((1u << depth) - 1));
                        in = sample;
                    } else {
                        in = samples + x * layout->bytesPerPixel;
                    }
                    converter.convert(in, target);
                }
                // A plain picture's rows arrive in order, one per row of its single pass, so each
                // converted row goes to the shrinking image as soon as it is done.
                if (!info.interlaced)
                    shrinking->putRow(static_cast<int>(outRow), converted.data());
            }
            row.swap(up);
        }
    }
    // The stream must end exactly after the last row; extra data is refused like missing data.
    unpacked(inflater.endsHere());
    // Refused only now, once the data has proved to unpack whole.
    if (badFilter)
        refuse("a row has an unknown filter type");
    if (info.interlaced)
        return scattered;
    return shrinking->finish();
}

namespace {

void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void putChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts only the data; the checksum is CRC-32 over the type and the data, as PNG
    // requires.
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
    putBigEndian(out, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(typed.size()))));
}

} // namespace

namespace {

std::uint8_t paeth(int left, int up, int upLeft)
{
    // The same predictor as the decoder's, taking int arguments, with ties going to left and then
    // up.
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
              toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// row filtered with type against the row above (zeros for the first), pixel bytes apart.
void filterRow(int type, const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& above,
               std::size_t pixel, std::vector<std::uint8_t>& out)
{
    // Type 0 predicts 0 and copies the row. The subtraction wraps modulo 256, so the decoder's
    // addition undoes it: 5 after 250 under filter 1 is written as 11.
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= pixel ? row[i - pixel] : 0;
        const int upLeft = i >= pixel ? above[i - pixel] : 0;
        const int up = above[i];
        int predicted = 0;
        switch (type) {
        case 1:
            predicted = left;
            break;
        case 2:
            predicted = up;
            break;
        case 3:
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = paeth(left, up, upLeft);
            break;
        default:
            break;
        }
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
}

} // namespace

std::string encodePng(const Image& image)
{
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    if (image.width < 1 || image.height < 1 || image.rgba.size() != width * height * 4)
        throw Error("Writing a PNG", "", "the picture's size is not one a PNG can have");
    bool opaque = true;
    // Stops at the first alpha below 255.
    for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4)
        opaque = image.rgba[i] == 255;
    // A fully opaque picture is written as RGB at 3 bytes a pixel, dropping its alpha.
    const std::size_t pixel = opaque ? 3 : 4;
    // Each row with the filter whose bytes are smallest as signed numbers (libpng's choice too):
    // such rows deflate best.
    std::string raw;
    raw.reserve(height * (width * pixel + 1));
    std::vector<std::uint8_t> row(width * pixel), above(width * pixel, 0), trial(width * pixel), best(width * pixel);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* source = image.rgba.data() + y * width * 4;
        // Copies the first pixel bytes of each RGBA pixel: RGB when opaque, all four otherwise.
        for (std::size_t x = 0; x < width; ++x)
            std::copy(source + x * 4, source + x * 4 + pixel, row.data() + x * pixel);
        int bestType = 0;
        std::uint64_t bestCost = UINT64_MAX;
        for (int type = 0; type < 5; ++type) {
            filterRow(type, row, above, pixel, trial);
            std::uint64_t cost = 0;
            for (const std::uint8_t b : trial)
                cost += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(b))));
            // Only a strictly lower cost wins, so a tie keeps the lower filter type; swapping
            // keeps the winner and leaves a spare buffer for the next trial.
            if (cost < bestCost) {
                bestCost = cost;
                bestType = type;
                best.swap(trial);
            }
        }
        raw += static_cast<char>(bestType);
        raw.append(reinterpret_cast<const char*>(best.data()), best.size());
        // The unfiltered row becomes the row above; the old above buffer is overwritten by the
        // next row's copy.
        above.swap(row);
    }
    // compressBound gives the most that zlib can need, and packedSize then shrinks to what
    // compress2 wrote.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    // compress2 writes a whole zlib stream, header and checksum included, which is what IDAT holds
    // and what decodePng strips before inflating.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6)
        != Z_OK)
        throw Error("Writing a PNG", "", "the picture could not be compressed");
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // 8 bits, RGB or RGBA, deflate, adaptive filtering, not interlaced.
    header += opaque ? std::string("\x08\x02\x00\x00\x00", 5) : std::string("\x08\x06\x00\x00\x00", 5);
    putChunk(out, "IHDR", header);
    // All the image data goes into one IDAT chunk, and IEND ends the file with no data.
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}

} // namespace fl
