#pragma once

#include "game/formats/Image.h"

#include <string>
#include <string_view>

namespace fl {

// What a PNG's IHDR chunk says.
struct PngInfo {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
    bool interlaced = false;
};

// Reads the signature and the IHDR chunk, which must come first. Bytes that are no PNG throw
// fl::Error naming path.
PngInfo readPngInfo(std::string_view bytes, const std::string& path);

// Decodes as the game's own PNG reader does (not as libpng would): 16-bit samples keep their upper
// byte, a transparent colour from tRNS becomes alpha 0, a palette index past the palette is opaque
// black, checksums are not checked. What that reader refuses (the game then has no image), and a
// picture larger than maxPixels, throw fl::Error naming path.
Image decodePng(std::string_view bytes, const std::string& path, std::uint64_t maxPixels = kMaxDecodedPixels);
// The same within limits: shrunk while decoding to limits.maxSide, work taken from limits.budget.
Image decodePng(std::string_view bytes, const std::string& path, const DecodeLimits& limits);

// A PNG of image: 8-bit RGB and alpha (RGB alone when every pixel is opaque), not interlaced,
// rows top first as decodePng gives them, each row filtered as suits it best.
std::string encodePng(const Image& image);

} // namespace fl
