// Any bytes as a JPEG: neither our marker reader nor libjpeg behind the decoder may crash, hang or
// read past the end, and a decoded picture has the size it claims.
#include "base/Error.h"
#include "game/formats/Jpeg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        fl::readJpegInfo(bytes, "fuzz.jpg");
    } catch (const fl::Error&) {
    }
    try {
        // A small bound keeps each run short: libjpeg fills a picture that the data does not cover.
        const fl::Image image = fl::decodeJpeg(bytes, "fuzz.jpg", 1 << 16);
        if (image.width <= 0 || image.height <= 0
            || image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
            std::abort();
    } catch (const fl::Error&) {
    }

    // As the preview and the checker decode: whatever size the header claims, no more than a
    // texture of the largest side is ever held (the fuzzer's malloc limit catches a whole decode).
    try {
        fl::DecodeLimits limits;
        limits.maxSide = fl::kMaxTextureSide;
        // libjpeg holds a progressive file's coefficients at full size whatever the output scale:
        // a bound on the picture keeps that under the malloc limit.
        limits.maxPixels = 4096ULL * 4096ULL;
        const fl::Image shrunk = fl::decodeJpeg(bytes, "fuzz.jpg", limits);
        if (shrunk.width > fl::kMaxTextureSide || shrunk.height > fl::kMaxTextureSide
            || shrunk.rgba.size()
                   != static_cast<std::size_t>(shrunk.width) * static_cast<std::size_t>(shrunk.height) * 4)
            std::abort();
    } catch (const fl::Error&) {
    }
    return 0;
}
