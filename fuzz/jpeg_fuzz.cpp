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
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
            std::abort();
    } catch (const fl::Error&) {
    }
    return 0;
}
