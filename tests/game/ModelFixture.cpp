#include "game/ModelFixture.h"

#include "game/formats/Tga.h"

#include <cstring>

namespace fl::test {

namespace {

struct Bytes {
    std::string data;

    void int32(std::int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff));
    }
    void float32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        int32(static_cast<std::int32_t>(bits));
    }
    void int16(int value)
    {
        data.push_back(static_cast<char>(value & 0xff));
        data.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    void name(const std::string& text, std::size_t size = 64)
    {
        std::string field = text;
        field.resize(size, '\0');
        data += field;
    }
    void vec(const Vec3& v)
    {
        for (float f : v)
            float32(f);
    }
};

constexpr int kBoxTriangles[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                      {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};

Vec3 corner(const BoxSurface& box, int i)
{
    return {(i & 4) ? box.maxs[0] : box.mins[0], (i & 2) ? box.maxs[1] : box.mins[1],
            (i & 1) ? box.maxs[2] : box.mins[2]};
}

std::string surfaceBytes(const BoxSurface& box, int frames, float frameRise)
{
    constexpr int kHeader = 108;
    const int shaders = kHeader;
    const int triangles = shaders + 68;
    const int st = triangles + 12 * 12;
    const int xyz = st + 8 * 8;
    const int end = xyz + frames * 8 * 8;
    Bytes b;
    b.data = "IDP3";
    b.name(box.name);
    b.int32(0);
    b.int32(frames);
    b.int32(1);
    b.int32(8);
    b.int32(12);
    b.int32(triangles);
    b.int32(shaders);
    b.int32(st);
    b.int32(xyz);
    b.int32(end);
    b.name("");
    b.int32(0);
    // The game's models wind each triangle clockwise seen from outside: its normal by the right-hand
    // rule points in. Decided on the unit cube, so that a box of no thickness has sides too.
    for (const auto& triangle : kBoxTriangles) {
        const auto unit = [](int i) { return Vec3{(i & 4) ? 1.f : 0.f, (i & 2) ? 1.f : 0.f, (i & 1) ? 1.f : 0.f}; };
        const Vec3 a = unit(triangle[0]), bb = unit(triangle[1]), c = unit(triangle[2]);
        const Vec3 u{bb[0] - a[0], bb[1] - a[1], bb[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float out = n[0] * (a[0] - 0.5f) + n[1] * (a[1] - 0.5f) + n[2] * (a[2] - 0.5f);
        b.int32(triangle[0]);
        b.int32(out > 0 ? triangle[2] : triangle[1]);
        b.int32(out > 0 ? triangle[1] : triangle[2]);
    }
    // s across y and x, t down z: every side shows the whole picture.
    for (int i = 0; i < 8; ++i) {
        b.float32(static_cast<float>((i >> 1) & 1) * 0.5f + static_cast<float>((i >> 2) & 1) * 0.5f);
        b.float32((i & 1) ? 0.0f : 1.0f);
    }
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 8; ++i) {
            Vec3 p = corner(box, i);
            p[2] += frameRise * static_cast<float>(f);
            for (float c : p)
                b.int16(static_cast<int>(c * 64.0f));
            b.int16(0); // straight up
        }
    return b.data;
}

} // namespace

std::string boxMd3(const std::vector<BoxSurface>& surfaces, const std::vector<TagAt>& tags, int frames,
                   float frameRise)
{
    const int frameBytes = 56;
    const int tagBytes = 112;
    std::string surfaceData;
    for (const auto& box : surfaces)
        surfaceData += surfaceBytes(box, frames, frameRise);
    const int ofsFrames = 108;
    const int ofsTags = ofsFrames + frames * frameBytes;
    const int ofsSurfaces = ofsTags + frames * static_cast<int>(tags.size()) * tagBytes;
    const int ofsEnd = ofsSurfaces + static_cast<int>(surfaceData.size());
    Bytes b;
    b.data = "IDP3";
    b.int32(15);
    b.name("box.md3");
    b.int32(0);
    b.int32(frames);
    b.int32(static_cast<std::int32_t>(tags.size()));
    b.int32(static_cast<std::int32_t>(surfaces.size()));
    b.int32(0);
    b.int32(ofsFrames);
    b.int32(ofsTags);
    b.int32(ofsSurfaces);
    b.int32(ofsEnd);
    for (int f = 0; f < frames; ++f) {
        Vec3 mins{}, maxs{};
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
        b.vec(mins);
        b.vec(maxs);
        b.vec({0, 0, 0});
        b.float32(50);
        b.name("frame", 16);
    }
    for (int f = 0; f < frames; ++f)
        for (const auto& tag : tags) {
            b.name(tag.name);
            Vec3 origin = tag.origin;
            origin[2] += tag.step * static_cast<float>(f);
            b.vec(origin);
            for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
                b.float32(v);
        }
    b.data += surfaceData;
    return b.data;
}

Image plainImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Image image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

std::string animationConfig(int first, int frames, int loop, int fps)
{
    std::string text = "sex m\n";
    const std::string line =
        std::to_string(first) + " " + std::to_string(frames) + " " + std::to_string(loop) + " " + std::to_string(fps) + "\n";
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
    game.write(folder + "lower_default.skin", "l_legs," + folder + "blue.tga\ntag_torso,\n");
    game.write(folder + "upper_default.skin", "u_torso," + folder + "green.tga\ntag_head,\n");
    game.write(folder + "head_default.skin", "h_head," + folder + "red.tga\n");
    game.write(folder + "red.tga", encodeTga(plainImage(8, 8, 255, 0, 0)));
    game.write(folder + "green.tga", encodeTga(plainImage(8, 8, 0, 255, 0)));
    game.write(folder + "blue.tga", encodeTga(plainImage(8, 8, 0, 0, 255)));
}

} // namespace fl::test
