#pragma once

#include "game/formats/Image.h"
#include "game/formats/Md3.h"

#include <array>
#include <string>
#include <vector>

namespace fl {

// One surface of the model as it lies on a texture: its triangles in texture space.
struct GuideSurface {
    std::string name;
    std::vector<std::array<float, 2>> texCoords; // s, t per vertex, as the md3 holds them
    std::vector<std::array<int, 3>> triangles;
};

// The surfaces of model whose game names are in names (all of them when names is empty).
std::vector<GuideSurface> guideSurfaces(const Md3Model& model, const std::vector<std::string>& names = {});

// A paint guide at the texture's size: the texture dimmed, and over it each surface's triangle
// edges in a colour of its own, wrapped into the picture as the engine repeats a texture, with the
// surface's name written where its largest triangle lies when the name fits in the picture.
Image paintGuide(const Image& texture, const std::vector<GuideSurface>& surfaces);

// The colour paintGuide draws the edges of surfaces[index] in (red, green, blue).
std::array<std::uint8_t, 3> guideColour(std::size_t index);

// "<image>_guide.png" beside the image: "models/x/torso.tga" gives "models/x/torso_guide.png".
std::string paintGuidePath(const std::string& imagePath);

// Writes guide as a PNG at paintGuidePath(imagePath) and returns that path. A file already there
// is never replaced: that throws fl::Error.
std::string writePaintGuide(const std::string& imagePath, const Image& guide);

} // namespace fl
