/*
 * Maps the renderer's image loaders to the picture kinds this program decodes, and sends bytes to
 * the reader for their kind.
 */
#include "game/formats/GameImage.h"

#include "base/Error.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"

namespace fl {

std::optional<ImageKind> imageKindFor(ImageLoader loader)
{
    switch (loader) {
    case ImageLoader::Tga:
        return ImageKind::Tga;
    case ImageLoader::Jpeg:
        return ImageKind::Jpeg;
    case ImageLoader::Png:
        return ImageKind::Png;
    case ImageLoader::Pcx:
    // PCX and BMP fall through to no kind.
    case ImageLoader::Bmp:
        break;
    }
    return std::nullopt;
}

std::optional<ImageKind> imageKindForName(std::string_view name)
{
    const auto loader = imageLoaderFor(name);
    // A name with no loader, or a loader with no reader here, both give no kind.
    return loader ? imageKindFor(*loader) : std::nullopt;
}

Image decodeImage(ImageKind kind, std::string_view bytes, const std::string& path, const DecodeLimits& limits)
{
    switch (kind) {
    case ImageKind::Tga:
        // TGA is read in the game's row order.
        return decodeTga(bytes, path, TgaRows::Game, limits);
    case ImageKind::Jpeg:
        return decodeJpeg(bytes, path, limits);
    case ImageKind::Png:
        return decodePng(bytes, path, limits);
    case ImageKind::Other:
        break;
    }
    // ImageKind::Other reaches this point and throws.
    throw Error("Decoding the image", path, "it is no TGA, JPEG or PNG picture");
}

} // namespace fl
