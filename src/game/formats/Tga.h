#pragma once

#include "game/formats/Image.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The 18-byte header of a TGA file, as the game reads it.
struct TgaInfo {
    int imageType = 0;     // 2 true colour, 3 grey, 10 run-length true colour; 1, 9, 11 colour-mapped kinds
    int colourMapType = 0; // non-zero: the file carries a colour map
    int bits = 0;          // bits per pixel
    int width = 0;
    int height = 0;
    bool topLeft = false; // the header says the first row is the top one
    bool runLength() const { return imageType == 10 || imageType == 9 || imageType == 11; }
    bool colourMapped() const { return colourMapType != 0 || imageType == 1 || imageType == 9; }
};

// Reads the header; throws fl::Error naming path when the bytes are too short to hold one.
TgaInfo readTgaInfo(std::string_view bytes, const std::string& path);

// Why the game refuses a TGA with this header (its own words; the level stops loading), or nothing
// when it takes it.
std::optional<std::string> tgaRefusal(const TgaInfo& info);

// Which way up the decoded rows come.
enum class TgaRows {
    // As the game holds them: it ignores the top-left flag and always takes the file's first row
    // as the bottom one, so a top-left file comes out (and is drawn) upside down.
    Game,
    // As the header declares: the picture the author painted, top row first.
    Declared,
};

// Decodes a TGA as the game does (types 2, 3 and 10; 24 or 32 bits, and 8-bit grey). What the game
// refuses, a cut-short file and a picture larger than maxPixels throw fl::Error naming
// path. A run-length file with pixels to spare after the last row is read as the game reads it:
// the rest is ignored.
Image decodeTga(std::string_view bytes, const std::string& path, TgaRows rows = TgaRows::Game,
                std::uint64_t maxPixels = kMaxDecodedPixels);
// The same within limits: shrunk while decoding to limits.maxSide, work taken from limits.budget
// (a budget that cannot pay for the picture throws before anything is decoded).
Image decodeTga(std::string_view bytes, const std::string& path, TgaRows rows, const DecodeLimits& limits);

// A TGA's pixels a row at a time, as the game reads them: for work on pictures too large to hold
// whole. The constructor checks what decodeTga checks before decoding and throws as it does.
class TgaRowReader {
public:
    TgaRowReader(std::string_view bytes, const std::string& path);
    const TgaInfo& info() const { return info_; }
    // The file's row `row` (0 is the first one stored) as width RGBA pixels. Rows in the file's
    // order cost nothing extra; a run-length file read in another order is indexed once.
    void readRow(int row, std::uint8_t* rgba);
    // Passes over the file's next row, checking its packets as readRow does, without its pixels.
    void skipRow();

private:
    struct Position {
        std::size_t at = 0; // the next packet's header, or the next raw pixel of a packet
        unsigned left = 0;  // pixels left in the packet being read
        bool run = false;
    };
    void putPixels(std::size_t count, std::uint8_t* rgba);
    void skipPixels(std::size_t count);
    void startPacket();

    std::string_view bytes_;
    std::string path_;
    TgaInfo info_;
    unsigned bytesPerPixel_ = 0;
    std::size_t start_ = 0;
    Position position_;
    int nextRow_ = 0;
    std::vector<Position> rowStarts_;
};

// A TGA written a row at a time, the first row given at the bottom (as the game reads a file
// without the top-left flag): types 2 or 10 at 24 or 32 bits.
class TgaWriter {
public:
    TgaWriter(int width, int height, int bits, bool runLength);
    // width RGBA pixels, the file's next row.
    void putRow(const std::uint8_t* rgba);
    std::string take() { return std::move(out_); }

private:
    void putPixel(const std::uint8_t* rgba);

    std::size_t width_;
    unsigned bytesPerPixel_;
    bool runLength_;
    std::string out_;
};

// A TGA the game reads as it stands: type 2, 32 bits, first row at the bottom, no identification
// field. image's rows are top first (as decodeTga gives them), and it must hold
// width * height * 4 bytes with both sizes from 1 to 65535.
std::string encodeTga(const Image& image);

} // namespace fl
