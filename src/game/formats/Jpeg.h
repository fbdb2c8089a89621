#pragma once

#include "game/formats/Image.h"

#include <string>
#include <string_view>

namespace fl {

// What a JPEG's frame header (its SOF marker) says.
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;       // 1 grey, 3 colour, 4 CMYK
    int precision = 0;        // bits per sample
    bool progressive = false; // the original Quake III cannot read these
    bool arithmetic = false;  // arithmetic coding instead of Huffman
    bool lossless = false;
};

// Reads the markers up to the first frame header. Bytes that are no JPEG, or end before a frame
// header, throw fl::Error naming path.
JpegInfo readJpegInfo(std::string_view bytes, const std::string& path);

// Decodes with libjpeg as the game does: converted to RGB, alpha 255. What libjpeg cannot decode
// (the game then has no image) and what the game refuses (a picture that does not come out as
// three colour components) throw fl::Error naming path, as does a picture larger than maxPixels.
// Damaged data that libjpeg only warns about decodes, as in the game.
Image decodeJpeg(std::string_view bytes, const std::string& path, std::uint64_t maxPixels = kMaxDecodedPixels);
// The same within limits: shrunk while decoding to limits.maxSide (libjpeg's own scaling first),
// each scan's work taken from limits.budget as it starts.
Image decodeJpeg(std::string_view bytes, const std::string& path, const DecodeLimits& limits);

// A baseline JPEG (the original game reads no progressive ones) of image's colour, alpha dropped,
// rows top first as decodeJpeg gives them. Sizes from 1 to 65500.
std::string encodeJpeg(const Image& image, int quality = 90);

} // namespace fl
