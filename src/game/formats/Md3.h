#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

using Vec3 = std::array<float, 3>;

// The game's limits for one .md3 file: the format's (frames, tags, surfaces, shaders) and its
// renderer's, which refuses a surface of 1000 vertices or 2000 triangles and more.
inline constexpr int kMd3MaxFrames = 1024;
inline constexpr int kMd3MaxTags = 16;
inline constexpr int kMd3MaxSurfaces = 32;
inline constexpr int kMd3MaxShaders = 256;
inline constexpr int kMd3MaxVertices = 999;
inline constexpr int kMd3MaxTriangles = 1999;

struct Md3Frame {
    Vec3 mins{};
    Vec3 maxs{};
    Vec3 origin{};
    float radius = 0;
    std::string name;
};

struct Md3Tag {
    std::string name;
    Vec3 origin{};
    std::array<Vec3, 3> axis{}; // forward, left, up
};

struct Md3Vertex {
    Vec3 position{}; // in game units (the file's integers / 64)
    Vec3 normal{};   // unit length, decoded from the file's latitude and longitude bytes
};

struct Md3Surface {
    std::string name;     // as the game names it: lower-cased, a trailing "_x" cut
    std::string fileName; // as the file spells it
    std::vector<std::string> shaders;
    std::vector<std::array<int, 3>> triangles;   // vertex numbers, each below vertexCount
    std::vector<std::array<float, 2>> texCoords; // s, t per vertex
    int vertexCount = 0;
    std::vector<Md3Vertex> vertices; // frame by frame, vertexCount in each

    const Md3Vertex& vertex(int frame, int index) const
    {
        return vertices[static_cast<std::size_t>(frame) * static_cast<std::size_t>(vertexCount)
                        + static_cast<std::size_t>(index)];
    }
};

struct Md3Model {
    std::string name;
    std::vector<Md3Frame> frames;
    int tagCount = 0;         // tags in each frame
    std::vector<Md3Tag> tags; // frame by frame, tagCount in each
    std::vector<Md3Surface> surfaces;

    // The tag of that name in a frame, or null.
    const Md3Tag* tag(int frame, std::string_view tagName) const;
};

// The game's name for a surface: lower-cased, and a trailing "_1" or "_2" (any "_x") cut.
std::string md3SurfaceName(std::string name);

// Reads a whole .md3 model. Bytes that the game would not load, and counts or offsets that point
// outside the bytes, past the game's limits or into a block already read (two surfaces sharing one
// block of vertices), throw fl::Error naming path. Nothing is read outside the bytes, and every
// byte is decoded at most once, so the model takes at most three times the bytes' size in memory.
Md3Model readMd3(std::string_view bytes, const std::string& path);

} // namespace fl
