/*
 * Turns errors and multi-line text into the single line an empty preview shows, and decodes picked
 * image files through one cache kept for the whole run.
 */
#include "ui/ScreenPreview.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/formats/GameImage.h"
#include "player/PlayerAssembly.h"

#include <map>
#include <memory>

namespace fl::ui {

std::string previewLine(const Error& error)
{
    return previewLine(error.path().empty() ? error.reason() : error.path() + ": " + error.reason());
}

std::string previewLine(std::string text)
{
    // Trailing line breaks and full stops go first, so "a.\n" becomes "a"; inner line breaks then
    // become spaces.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

ImageCache& previewImages()
{
    // Two models' worth: the model's own textures and the pictures picked for it.
    static ImageCache cache(2 * kModelImageBytes);
    return cache;
}

std::shared_ptr<const Image> readPickedImage(const std::string& path)
{
    const auto kind = imageKindForName(path);
    // The name alone decides, so the file is refused before it is read.
    if (!kind)
        throw Error("Reading the image", path, "the game reads only TGA, JPEG and PNG images for a skin");
    // Keyed by path and file stamp, so a changed file is decoded again.
    return previewImages().get(path, fileStamp(path), [&] {
        DecodeLimits limits;
        limits.maxSide = kMaxTextureSide;
        return decodeImage(*kind, readBytes(path), path, limits);
    });
}

} // namespace fl::ui
