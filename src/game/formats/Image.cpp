/*
 * Provides the decode limits and the streaming shrink. DecodeBudget counts work down, and
 * decodeWorkFor and halvingsToFit size a decode. ShrinkingImage averages full-width rows into
 * blocks of 2^halvings pixels as the rows arrive, keeping only one output row of sums. putRow adds
 * to sums_ until a row of another block arrives, flush writes that block's averages, and finish
 * flushes the last block and hands over the picture, so finish must come after the last putRow.
 * sniffImage and imageKindName classify and name raw bytes.
 */
#include "game/formats/Image.h"

#include <algorithm>

namespace fl {

bool DecodeBudget::spend(std::uint64_t pixels)
{
    // exhausted_ stays set once any spend is refused.
    if (pixels > left_) {
        exhausted_ = true;
        return false;
    }
    left_ -= pixels;
    return true;
}

std::uint64_t decodeWorkFor(std::uint64_t pixels)
{
    constexpr auto kTexture = static_cast<std::uint64_t>(kMaxTextureSide) * kMaxTextureSide;
    // Small pictures still get a full texture's worth of work: a 64x64 picture gets 32 * 2048 *
    // 2048 = 134,217,728 pixels.
    return kDecodePasses * std::max(pixels, kTexture);
}

int halvingsToFit(int width, int height, int maxSide)
{
    int halvings = 0;
    // A maxSide of 0 or less means no limit.
    if (maxSide <= 0)
        return 0;
    // For 5000x300 with maxSide 2048: shifting by 1 gives 2500, still over, and shifting by 2
    // gives 1250, so the result is 2. The limit of 30 keeps the shift defined for an int.
    while (((width >> halvings) > maxSide || (height >> halvings) > maxSide) && halvings < 30)
        ++halvings;
    return halvings;
}

Image halved(const Image& image, int times)
{
    // For zero or negative times, or an empty picture, a copy comes back unchanged.
    if (times <= 0 || image.width <= 0 || image.height <= 0)
        return image;
    ShrinkingImage out(image.width, image.height, times);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        out.putRow(y, image.rgba.data() + static_cast<std::size_t>(y) * stride);
    return out.finish();
}

ShrinkingImage::ShrinkingImage(int width, int height, int halvings)
    : width_(width)
    , factor_(1 << halvings)
{
    // The max keeps at least one pixel: 3x1 halved once gives 1x1.
    out_.width = std::max(1, width >> halvings);
    out_.height = std::max(1, height >> halvings);
    out_.rgba.resize(static_cast<std::size_t>(out_.width) * static_cast<std::size_t>(out_.height) * 4);
    if (factor_ > 1) {
        sums_.assign(static_cast<std::size_t>(out_.width) * 4, 0);
        columns_.assign(static_cast<std::size_t>(out_.width), 0);
        // Counts the source columns in each output column, folding any leftovers into the last
        // one: width 5 with factor 2 gives an output width of 2 and columns {2, 3}.
        for (int x = 0; x < width_; ++x)
            ++columns_[static_cast<std::size_t>(std::min(x / factor_, out_.width - 1))];
    }
}

void ShrinkingImage::putRow(int y, const std::uint8_t* row)
{
    // Folds leftover rows the same way: with height 5 and factor 2, row 4 goes to output row 1.
    const int target = std::min(y / factor_, out_.height - 1);
    if (factor_ == 1) {
        std::copy(row, row + static_cast<std::size_t>(width_) * 4,
                  out_.rgba.data() + static_cast<std::size_t>(target) * static_cast<std::size_t>(width_) * 4);
        return;
    }
    // A row from another block writes out the previous block's sums first.
    if (target != outRow_) {
        flush();
        outRow_ = target;
    }
    // Columns past the last whole block count towards the last output column.
    const std::uint8_t* in = row;
    std::uint64_t* sum = sums_.data();
    for (const std::uint32_t columns : columns_) {
        std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
        for (std::uint32_t i = 0; i < columns; ++i, in += 4) {
            red += in[0];
            green += in[1];
            blue += in[2];
            alpha += in[3];
        }
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
        sum[3] += alpha;
        sum += 4;
    }
    ++rows_;
}

void ShrinkingImage::flush()
{
    // rows_ counts only the rows actually put, so a block given just its sampled first row is
    // averaged over that one row.
    if (outRow_ < 0 || rows_ == 0)
        return;
    std::uint8_t* out = out_.rgba.data() + static_cast<std::size_t>(outRow_) * static_cast<std::size_t>(out_.width) * 4;
    for (std::size_t x = 0; x < static_cast<std::size_t>(out_.width); ++x) {
        // Rounds to nearest by adding half the count: values 1, 2 and 2 give (5 + 1) / 3 = 2.
        const std::uint64_t count = std::uint64_t{columns_[x]} * rows_;
        for (std::size_t c = 0; c < 4; ++c)
            out[x * 4 + c] = static_cast<std::uint8_t>((sums_[x * 4 + c] + count / 2) / count);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rows_ = 0;
}

Image ShrinkingImage::finish()
{
    flush();
    // With outRow_ at -1, any later flush writes nothing.
    outRow_ = -1;
    return std::move(out_);
}

ImageKind sniffImage(std::string_view bytes)
{
    // Input shorter than the signature compares unequal.
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF")
        return ImageKind::Jpeg;
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return ImageKind::Png;
    // A TGA header: a colour map flag of 0 or 1, one of the TGA image types, a pixel size TGA knows
    // and a picture of at least one pixel. Text and other formats fail on the first two bytes.
    if (bytes.size() >= 18) {
        const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        // Header bytes used: 1 is the colour map type, 2 is the image type, 12 to 15 hold the
        // little-endian width and height, and 16 holds the pixel depth.
        const unsigned type = at(2);
        const unsigned bits = at(16);
        const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
        const bool knownBits = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
        const bool hasPixels = (at(12) | at(13)) != 0 && (at(14) | at(15)) != 0;
        if (at(1) <= 1 && knownType && knownBits && hasPixels)
            return ImageKind::Tga;
    }
    return ImageKind::Other;
}

const char* imageKindName(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Tga:
        return "TGA";
    case ImageKind::Jpeg:
        return "JPEG";
    case ImageKind::Png:
        return "PNG";
    case ImageKind::Other:
        break;
    }
    // Any value outside the named cases also gives "other".
    return "other";
}

} // namespace fl
