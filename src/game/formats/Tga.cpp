#include "game/formats/Tga.h"

#include "base/Error.h"

#include <cstdint>

namespace fl {

namespace {

constexpr std::size_t kHeaderSize = 18;
const char* const kOperation = "Reading the TGA image";

unsigned byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

unsigned shortAt(std::string_view bytes, std::size_t at) { return byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8); }

// Places the file's pixels as the game's loader does: the file's first row goes to the last row in
// memory, the next one above it.
class PixelWriter {
public:
    explicit PixelWriter(Image& image)
        : width_(static_cast<std::size_t>(image.width))
        , rowsLeft_(static_cast<std::size_t>(image.height))
        , rowStart_(image.rgba.data() + (rowsLeft_ - 1) * width_ * 4)
        , out_(rowStart_)
    {
    }

    bool done() const { return rowsLeft_ == 0; }

    void put(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
    {
        out_[0] = red;
        out_[1] = green;
        out_[2] = blue;
        out_[3] = alpha;
        out_ += 4;
        if (++column_ == width_) {
            column_ = 0;
            if (--rowsLeft_ > 0) {
                rowStart_ -= width_ * 4;
                out_ = rowStart_;
            }
        }
    }

private:
    std::size_t width_;
    std::size_t rowsLeft_;
    std::size_t column_ = 0;
    std::uint8_t* rowStart_;
    std::uint8_t* out_;
};

// One pixel of bytesPerPixel bytes (1 grey, 3 BGR, 4 BGRA) from p.
void putPixel(PixelWriter& out, const char* p, unsigned bytesPerPixel)
{
    const auto at = [p](int i) {
        return static_cast<std::uint8_t>(p[i]);
    };
    if (bytesPerPixel == 1)
        out.put(at(0), at(0), at(0), 255);
    else
        out.put(at(2), at(1), at(0), bytesPerPixel == 4 ? at(3) : std::uint8_t{255});
}

void flipRows(Image& image)
{
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(image.height) - 1; top < bottom; ++top, --bottom) {
        for (std::size_t i = 0; i < stride; ++i)
            std::swap(image.rgba[top * stride + i], image.rgba[bottom * stride + i]);
    }
}

} // namespace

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

std::optional<std::string> tgaRefusal(const TgaInfo& info)
{
    // In the order the game checks, in its words.
    if (info.imageType != 2 && info.imageType != 10 && info.imageType != 3)
        return "only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported; this one is type " +
            std::to_string(info.imageType);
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

Image decodeTga(std::string_view bytes, const std::string& path, TgaRows rows, std::uint64_t maxPixels)
{
    const TgaInfo info = readTgaInfo(bytes, path);
    if (const auto refusal = tgaRefusal(info))
        throw Error(kOperation, path, *refusal);
    const auto pixels = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    if (pixels > maxPixels)
        throw Error(kOperation, path,
                    "the picture is " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                        ", larger than this program decodes");

    std::size_t at = kHeaderSize + byteAt(bytes, 0); // after the identification field
    if (at > bytes.size())
        throw Error(kOperation, path, "header too short");
    const auto bytesPerPixel = static_cast<unsigned>(info.bits) / 8;
    std::size_t left = bytes.size() - at;
    // Checked before allocating, so that a short file cannot claim a huge picture: raw pixels take
    // their full size, a run-length packet of 1 + bytesPerPixel bytes makes at most 128 pixels.
    const bool runLength = info.imageType == 10;
    if (runLength ? pixels > left / (1 + bytesPerPixel) * 128 : pixels * bytesPerPixel > left)
        throw Error(kOperation, path, "file truncated");

    Image image;
    image.width = info.width;
    image.height = info.height;
    image.rgba.resize(static_cast<std::size_t>(pixels) * 4);
    PixelWriter out(image);
    const char* p = bytes.data() + at;
    if (!runLength) {
        while (!out.done()) {
            putPixel(out, p, bytesPerPixel);
            p += bytesPerPixel;
        }
    } else {
        while (!out.done()) {
            if (left < 1)
                throw Error(kOperation, path, "file truncated");
            const unsigned header = static_cast<unsigned char>(*p++);
            --left;
            const unsigned count = 1 + (header & 0x7f);
            // The game wants a packet's bytes whole, even where the picture ends inside it.
            const std::size_t size = (header & 0x80) ? bytesPerPixel : std::size_t{bytesPerPixel} * count;
            if (left < size)
                throw Error(kOperation, path, "file truncated");
            for (unsigned i = 0; i < count && !out.done(); ++i)
                putPixel(out, (header & 0x80) ? p : p + i * bytesPerPixel, bytesPerPixel);
            p += size;
            left -= size;
        }
    }
    if (rows == TgaRows::Declared && info.topLeft)
        flipRows(image);
    return image;
}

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
