#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fl {

// A decoded picture: 8-bit red, green, blue and alpha per pixel, rows one after another in the
// order the game's renderer holds them in memory (row 0 is the first row it uploads, the one a
// texture coordinate t of 0 samples).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    // The four bytes of the pixel at column x of row y.
    const std::uint8_t* pixel(int x, int y) const
    {
        return rgba.data()
               + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};

// The largest picture the readers decode. The game takes larger ones but scales them down to what
// the graphics card holds (8192 at most on the cards it runs on); the bound keeps a hostile header
// from making us allocate gigabytes.
inline constexpr std::uint64_t kMaxDecodedPixels = 8192ULL * 8192ULL;

// The longest side the readers decode, as a TGA or a JPEG can say no more: a PNG of one very long
// row would otherwise need a row buffer of hundreds of megabytes before any shrinking.
inline constexpr int kMaxDecodedSide = 65535;

// The largest side of a texture the engine draws: it scales larger ones down to it (and stops a
// level whose texture is larger than that after rounding to powers of two).
inline constexpr int kMaxTextureSide = 2048;

// Work a decoder may do, in pixels handled: a TGA or PNG handles each pixel once, a progressive
// JPEG its picture once per scan. One budget can be shared by many decodes (a whole check), so
// that many small hostile files cannot add up to minutes.
class DecodeBudget {
public:
    explicit DecodeBudget(std::uint64_t pixels)
        : left_(pixels)
    {
    }
    // Takes the work from what is left; false, taking nothing, when less is left.
    bool spend(std::uint64_t pixels);
    std::uint64_t left() const { return left_; }
    // A spend was refused: a decode stopped for want of work.
    bool exhausted() const { return exhausted_; }

private:
    std::uint64_t left_;
    bool exhausted_ = false;
};

// A decode's own work limit, when it shares no budget: this many passes over its picture (a
// progressive JPEG from any encoder has about ten scans) or over a texture of the largest side,
// whichever is more.
inline constexpr std::uint64_t kDecodePasses = 32;
std::uint64_t decodeWorkFor(std::uint64_t pixels);

// How much a decoder may take on.
struct DecodeLimits {
    // A picture of more pixels is refused from its header, before anything is allocated.
    std::uint64_t maxPixels = kMaxDecodedPixels;
    // Above 0: the picture comes out halved until both sides are at most this, as the engine
    // shrinks a texture to its largest side; rows are shrunk as they are decoded, so the whole
    // picture is never held.
    int maxSide = 0;
    // Shared work; without it the decode has decodeWorkFor(its pixels) of its own.
    DecodeBudget* budget = nullptr;
};

// How often a picture of this size is halved to fit maxSide (0 when it fits, or maxSide is 0).
int halvingsToFit(int width, int height, int maxSide);

// The picture halved (each pixel the average of up to four), times times, never below 1x1.
Image halved(const Image& image, int times = 1);

// Takes decoded rows of full width, in any order that keeps the rows of one output row together
// (top down or bottom up), and builds the picture shrunk by 2^halvings, each pixel the average of
// the block it covers.
class ShrinkingImage {
public:
    ShrinkingImage(int width, int height, int halvings);
    // row: width RGBA pixels, the picture's row y (0 is the first row in memory).
    void putRow(int y, const std::uint8_t* row);
    // Whether row y is one that a reader may give alone for its block: the block's first. A
    // reader that can pass over rows cheaply gives only those, each output pixel then the average
    // of its block's first row; the rows of the last block past the picture's shrunk size are not
    // wanted.
    bool sampledRow(int y) const { return factor_ == 1 || (y % factor_ == 0 && y / factor_ < out_.height); }
    // The picture; every row must have been put.
    Image finish();

private:
    void flush();

    int width_;
    int factor_;
    Image out_;
    std::vector<std::uint64_t> sums_;    // one output row of channel sums
    std::vector<std::uint32_t> columns_; // source columns summed per output column
    int outRow_ = -1;
    std::uint32_t rows_ = 0; // source rows summed into sums_
};

// What a file's bytes really are, whatever its name says.
enum class ImageKind { Tga, Jpeg, Png, Other };

// Recognises JPEG and PNG by their signatures and TGA by a header the game's reader would take as
// one (TGA has no signature, so this is the fallback for bytes that are neither).
ImageKind sniffImage(std::string_view bytes);

// "TGA", "JPEG", "PNG" or "other": for messages.
const char* imageKindName(ImageKind kind);

} // namespace fl
