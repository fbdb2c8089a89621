#pragma once

// The bytes of an .md3 model for the tests, from a description of its frames, tags and surfaces.
// Blocks are laid out as the game's own models have them: header, frames, tags (frame by frame),
// surfaces; in a surface its header, shaders, triangles, texture coordinates and vertices.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fl::test {

using Md3Vector = std::array<float, 3>;

struct Md3FrameData {
    Md3Vector mins{};
    Md3Vector maxs{};
    Md3Vector origin{};
    float radius = 0;
    std::string name;
};

struct Md3TagData {
    explicit Md3TagData(std::string tagName = {}, const Md3Vector& at = {})
        : name(std::move(tagName))
        , origin(at)
    {
    }

    std::string name;
    Md3Vector origin{};
    std::array<Md3Vector, 3> axis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// A vertex as stored: position in 1/64 units, normal as latitude (high byte) and longitude (low byte).
struct Md3VertexData {
    int x = 0, y = 0, z = 0;
    int normal = 0;
};

struct Md3SurfaceData {
    std::string name;
    std::vector<std::string> shaders;
    std::vector<std::array<int, 3>> triangles;
    // One pair a vertex: their count is the surface's vertex count.
    std::vector<std::array<float, 2>> texCoords;
    // Every vertex of the first frame, then of the next.
    std::vector<Md3VertexData> vertices;
};

struct Md3Data {
    std::string name = "model";
    std::vector<Md3FrameData> frames{1};
    // The same tags in every frame: the first frame's, then the next frame's.
    std::vector<Md3TagData> tags;
    std::vector<Md3SurfaceData> surfaces;
};

std::string md3Bytes(const Md3Data& model);

// A model of one frame whose tags and surfaces are only names (no shaders, vertices or triangles):
// all a test of names needs.
std::string md3Names(const std::vector<std::string>& surfaces, const std::vector<std::string>& tags = {});

// Where an md3 file's blocks start: for tests that break one field of a model made by md3Bytes.
namespace md3 {
inline constexpr std::size_t kHeader = 108, kFrame = 56, kTag = 112, kSurfaceHeader = 108, kShader = 68;
}

} // namespace fl::test
