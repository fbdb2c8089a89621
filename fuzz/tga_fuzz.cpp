// Any bytes as a TGA: the reader must neither crash nor read past the end; what it decodes has the
// header's size, is a kind the game takes, and survives being written and read again.
#include "base/Error.h"
#include "game/formats/Tga.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const fl::TgaInfo info = fl::readTgaInfo(bytes, "fuzz.tga");
        const bool refused = fl::tgaRefusal(info).has_value();
        for (const auto rows : {fl::TgaRows::Game, fl::TgaRows::Declared}) {
            const fl::Image image = fl::decodeTga(bytes, "fuzz.tga", rows, 1 << 20);
            if (refused || image.width != info.width || image.height != info.height
                || image.rgba.size()
                       != static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 4)
                std::abort();
            if (rows == fl::TgaRows::Declared && fl::decodeTga(fl::encodeTga(image), "again.tga").rgba != image.rgba)
                std::abort();
        }
    } catch (const fl::Error&) {
        // Refusing the bytes is a fine answer.
    }

    // As the preview and the checker decode: whatever size the header claims, no more than a
    // texture of the largest side is ever held (the fuzzer's malloc limit catches a whole decode).
    try {
        fl::DecodeLimits limits;
        limits.maxSide = fl::kMaxTextureSide;
        const fl::Image shrunk = fl::decodeTga(bytes, "fuzz.tga", fl::TgaRows::Game, limits);
        if (shrunk.width > fl::kMaxTextureSide || shrunk.height > fl::kMaxTextureSide
            || shrunk.rgba.size()
                   != static_cast<std::size_t>(shrunk.width) * static_cast<std::size_t>(shrunk.height) * 4)
            std::abort();
    } catch (const fl::Error&) {
    }
    return 0;
}
