// Any bytes as a PNG: the reader must neither crash nor read past the end (of the file, of the
// unpacked data, of the palette), and a decoded picture has the header's size.
#include "base/Error.h"
#include "game/formats/Png.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const fl::PngInfo info = fl::readPngInfo(bytes, "fuzz.png");
        const fl::Image image = fl::decodePng(bytes, "fuzz.png", 1 << 20);
        if (image.width != info.width || image.height != info.height
            || image.rgba.size() != static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 4)
            std::abort();
    } catch (const fl::Error&) {
    }

    // As the preview and the checker decode: whatever size the header claims, no more than a
    // texture of the largest side is ever held (the fuzzer's malloc limit catches a whole decode).
    try {
        fl::DecodeLimits limits;
        limits.maxSide = fl::kMaxTextureSide;
        const fl::Image shrunk = fl::decodePng(bytes, "fuzz.png", limits);
        if (shrunk.width > fl::kMaxTextureSide || shrunk.height > fl::kMaxTextureSide
            || shrunk.rgba.size()
                   != static_cast<std::size_t>(shrunk.width) * static_cast<std::size_t>(shrunk.height) * 4)
            std::abort();
    } catch (const fl::Error&) {
    }
    return 0;
}
