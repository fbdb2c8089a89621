#include "game/formats/Image.h"

namespace fl {

ImageKind sniffImage(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF")
        return ImageKind::Jpeg;
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return ImageKind::Png;
    // A TGA header: a colour map flag of 0 or 1, one of the TGA image types, a pixel size TGA knows
    // and a picture of at least one pixel. Text and other formats fail on the first two bytes.
    if (bytes.size() >= 18) {
        const auto at = [bytes](std::size_t i) {
            return static_cast<unsigned char>(bytes[i]);
        };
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
    return "other";
}

} // namespace fl
