#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fl {

// A decoded picture: 8-bit red, green, blue and alpha per pixel, rows one after another in the
// order the game's renderer holds them in memory (row 0 is the first row it uploads, the one a
// texture coordinate t of 0 samples).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    // The four bytes of the pixel at column x of row y.
    const std::uint8_t* pixel(int x, int y) const
    {
        return rgba.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};

// The largest picture the readers decode. The game takes larger ones but scales them down to what
// the graphics card holds (8192 at most on the cards it runs on); the bound keeps a hostile header
// from making us allocate gigabytes.
inline constexpr std::uint64_t kMaxDecodedPixels = 8192ULL * 8192ULL;

// What a file's bytes really are, whatever its name says.
enum class ImageKind { Tga, Jpeg, Png, Other };

// Recognises JPEG and PNG by their signatures and TGA by a header the game's reader would take as
// one (TGA has no signature, so this is the fallback for bytes that are neither).
ImageKind sniffImage(std::string_view bytes);

// "TGA", "JPEG", "PNG" or "other": for messages.
const char* imageKindName(ImageKind kind);

} // namespace fl
