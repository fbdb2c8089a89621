#pragma once

// Small player models for the preview's tests: each part a box (or boxes), written as .md3 files
// the game would load, with their animation.cfg, .skin files and plain-colour pictures in a loose
// game folder.

#include "game/formats/Image.h"
#include "game/formats/Md3.h"
#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fl::test {

struct BoxSurface {
    std::string name;
    Vec3 mins{};
    Vec3 maxs{};
};

struct TagAt {
    std::string name;
    Vec3 origin{};
    // Where the tag is in each later frame: origin moved by step per frame along z.
    float step = 0;
};

// An md3 with frames frames: each surface a box (8 vertices, 12 triangles, s and t spanning 0 to 1
// over every side, normals straight up), moved up by frameRise per frame.
std::string boxMd3(const std::vector<BoxSurface>& surfaces, const std::vector<TagAt>& tags, int frames = 1,
                   float frameRise = 0);

// A picture of one colour.
Image plainImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// An animation.cfg whose every line is "first frames loop fps".
std::string animationConfig(int first, int frames, int loop, int fps);

// Writes models/players/<model>/ below game: lower 0..20, upper 0..20 on tag_torso at lower's top,
// head 0..10 on tag_head at upper's top (surfaces l_legs, u_torso, h_head), each 20 wide; the
// default skin naming red.tga for the head, green.tga for the torso and blue.tga for the legs, and
// those pictures (8 by 8).
void writeColourModel(const TempDir& game, const std::string& model);

} // namespace fl::test
