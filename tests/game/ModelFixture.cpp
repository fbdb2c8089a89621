/*
 * Builds small player models for tests as bytes and files. boxMd3 turns boxes and tags into an
 * Md3Data, giving every frame bounds and tags raised per frame and every surface a box made by
 * boxSurface, then serializes it with md3Bytes. plainImage and animationConfig make a one-colour
 * picture and the animation text. writeColourModel writes all of these into a player model folder
 * through a TempDir.
 */
#include "game/ModelFixture.h"

#include "game/formats/Tga.h"
#include "support/Md3Builder.h"

#include <algorithm>

namespace fl::test {

namespace {

// Corner indices follow corner's bits: 4 picks the x maximum, 2 the y maximum and 1 the z maximum.
// There are two triangles per side, and their winding is fixed up below.
constexpr int kBoxTriangles[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                      {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};

// For example, i = 5 (4 and 1) gives (maxs x, mins y, maxs z).
Vec3 corner(const BoxSurface& box, int i)
{
    return {(i & 4) ? box.maxs[0] : box.mins[0], (i & 2) ? box.maxs[1] : box.mins[1],
            (i & 1) ? box.maxs[2] : box.mins[2]};
}

Md3SurfaceData boxSurface(const BoxSurface& box, int frames, float frameRise)
{
    Md3SurfaceData s;
    s.name = box.name;
    s.shaders = {""};
    // The game's models wind each triangle clockwise seen from outside: its normal by the right-hand
    // rule points in. Decided on the unit cube, so that a box of no thickness has sides too.
    for (const auto& triangle : kBoxTriangles) {
        const auto unit = [](int i) { return Vec3{(i & 4) ? 1.f : 0.f, (i & 2) ? 1.f : 0.f, (i & 1) ? 1.f : 0.f}; };
        const Vec3 a = unit(triangle[0]), bb = unit(triangle[1]), c = unit(triangle[2]);
        // Worked on {0,1,3}: a=(0,0,0), u=(0,0,1), v=(0,1,1), so n = u×v = (-1,0,0). Then out =
        // (-1)(-0.5) = 0.5 > 0, so n points outward and the last two corners are swapped, giving
        // {0,3,1}.
        const Vec3 u{bb[0] - a[0], bb[1] - a[1], bb[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float out = n[0] * (a[0] - 0.5f) + n[1] * (a[1] - 0.5f) + n[2] * (a[2] - 0.5f);
        s.triangles.push_back({triangle[0], out > 0 ? triangle[2] : triangle[1], out > 0 ? triangle[1] : triangle[2]});
    }
    // s across y and x, t down z: every side shows the whole picture.
    for (int i = 0; i < 8; ++i)
        s.texCoords.push_back(
            {static_cast<float>((i >> 1) & 1) * 0.5f + static_cast<float>((i >> 2) & 1) * 0.5f, (i & 1) ? 0.0f : 1.0f});
    // Vertices are stored frame after frame, eight per frame, so corner i of frame f is vertex
    // f*8+i. Coordinates are multiplied by 64 and truncated, the md3 format's fixed-point scale.
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 8; ++i) {
            Vec3 p = corner(box, i);
            p[2] += frameRise * static_cast<float>(f);
            // Normals straight up.
            s.vertices.push_back(
                {static_cast<int>(p[0] * 64.0f), static_cast<int>(p[1] * 64.0f), static_cast<int>(p[2] * 64.0f), 0});
        }
    return s;
}

} // namespace

std::string boxMd3(const std::vector<BoxSurface>& surfaces, const std::vector<TagAt>& tags, int frames, float frameRise)
{
    Md3Data model;
    model.name = "box.md3";
    // Cleared so the model holds exactly frames frames, whatever Md3Data starts with.
    model.frames.clear();
    for (int f = 0; f < frames; ++f) {
        Vec3 mins{}, maxs{};
        // Bounds start from the first box, not from zero, so boxes away from the origin do not
        // pull the origin into the bounds. With no surfaces the bounds stay zero.
        if (!surfaces.empty()) {
            mins = surfaces.front().mins;
            maxs = surfaces.front().maxs;
        }
        for (const auto& box : surfaces)
            for (std::size_t i = 0; i < 3; ++i) {
                mins[i] = std::min(mins[i], box.mins[i]);
                maxs[i] = std::max(maxs[i], box.maxs[i]);
            }
        mins[2] += frameRise * static_cast<float>(f);
        maxs[2] += frameRise * static_cast<float>(f);
        model.frames.push_back({mins, maxs, {0, 0, 0}, 50, "frame"});
    }
    // Tags are stored frame after frame. For example, a tag at z 20 with step 2 is at z 26 in
    // frame 3.
    for (int f = 0; f < frames; ++f)
        for (const auto& tag : tags) {
            Vec3 origin = tag.origin;
            origin[2] += tag.step * static_cast<float>(f);
            model.tags.emplace_back(tag.name, origin);
        }
    for (const auto& box : surfaces)
        model.surfaces.push_back(boxSurface(box, frames, frameRise));
    return md3Bytes(model);
}

Image plainImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Image image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel with full alpha, so an 8 by 8 picture holds 256 bytes.
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

std::string animationConfig(int first, int frames, int loop, int fps)
{
    std::string text = "sex m\n";
    const std::string line = std::to_string(first) + " " + std::to_string(frames) + " " + std::to_string(loop) + " "
                             + std::to_string(fps) + "\n";
    for (int i = 0; i < 31; ++i)
        text += line;
    return text;
}

void writeColourModel(const TempDir& game, const std::string& model)
{
    const std::string folder = "models/players/" + model + "/";
    game.write(folder + "lower.md3", boxMd3({{"l_legs", {-10, -10, 0}, {10, 10, 20}}}, {{"tag_torso", {0, 0, 20}}}));
    game.write(folder + "upper.md3", boxMd3({{"u_torso", {-10, -10, 0}, {10, 10, 20}}}, {{"tag_head", {0, 0, 20}}}));
    game.write(folder + "head.md3", boxMd3({{"h_head", {-5, -5, 0}, {5, 5, 10}}}, {}));
    game.write(folder + "animation.cfg", animationConfig(0, 1, 0, 20));
    // Skins name their pictures by full game path, and tag lines carry no picture.
    game.write(folder + "lower_default.skin", "l_legs," + folder + "blue.tga\ntag_torso,\n");
    game.write(folder + "upper_default.skin", "u_torso," + folder + "green.tga\ntag_head,\n");
    game.write(folder + "head_default.skin", "h_head," + folder + "red.tga\n");
    game.write(folder + "red.tga", encodeTga(plainImage(8, 8, 255, 0, 0)));
    game.write(folder + "green.tga", encodeTga(plainImage(8, 8, 0, 255, 0)));
    game.write(folder + "blue.tga", encodeTga(plainImage(8, 8, 0, 0, 255)));
}

} // namespace fl::test
