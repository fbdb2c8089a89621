/*
 * Checks the MD3 model reader against a model built in memory from known fields. It checks that
 * frames, per-frame tags and surfaces are read with their scaled positions and packed normals,
 * that surfaces are named as the game names them, and that counts or block offsets which are out
 * of range, cut short or overlapping are refused. The k constants give the absolute offset of each
 * block in the built model. Each refusal case starts again from the same good bytes, writes one
 * 32-bit field through refusal() and looks for a phrase in the error's reason.
 */
#include "game/formats/Md3.h"

#include "base/Error.h"
#include "support/Bytes.h"
#include "support/Md3Builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fl::test::Bytes;

// The test model: two frames, tags tag_head and tag_weapon, one surface "H_Head_1" with two shaders,
// three vertices and one triangle.
constexpr std::size_t kFrames = 108;
// Blocks lie back to back: the 108-byte header, then two frames of 56 bytes. Traced through, the
// offsets come to kTags 220, kSurface 668, kShaders 776, kTriangles 912, kTexCoords 924, kVertices
// 948 and kEnd 996.
constexpr std::size_t kTags = kFrames + 2 * 56;
// Tags are stored once per frame, so two frames of two tags each take four 112-byte records.
constexpr std::size_t kSurface = kTags + 2 * 2 * 112;
constexpr std::size_t kShaders = kSurface + 108;
constexpr std::size_t kTriangles = kShaders + 2 * 68;
constexpr std::size_t kTexCoords = kTriangles + 12;
// Vertices are also stored per frame: three vertices of 8 bytes for each of the two frames.
constexpr std::size_t kVertices = kTexCoords + 3 * 8;
constexpr std::size_t kEnd = kVertices + 2 * 3 * 8;

std::string model()
{
    fl::test::Md3Data m;
    m.name = "models/players/test/head.md3";
    // Clearing first leaves the model with exactly the two frames pushed below.
    m.frames.clear();
    for (int f = 0; f < 2; ++f) {
        const auto step = static_cast<float>(f);
        // Frame f gets a maxs z of 3+f and an origin z of f, so frame 1 reads back as maxs (1, 2,
        // 4) and origin (0, 0, 1).
        m.frames.push_back({{-1, -2, -3}, {1, 2, 3 + step}, {0, 0, step}, 4.5f, "frame" + std::to_string(f)});
        // Tags go in frame by frame, both names per frame, so tags[1] is frame 0's tag_weapon; the
        // origin z is 10 in frame 0 and 20 in frame 1.
        for (const char* tag : {"tag_head", "tag_weapon"})
            m.tags.emplace_back(tag, fl::Vec3{0, 0, 10 * (step + 1)});
    }
    fl::test::Md3SurfaceData s;
    s.name = "H_Head_1";
    s.shaders = {"models/players/test/head.tga", "models/players/test/head_red.tga"};
    s.triangles = {{0, 1, 2}};
    s.texCoords = {{0, 0}, {0.25f, 0.5f}, {1, 1}};
    // Positions in 1/64 units; normals as latitude (high byte) and longitude (low byte).
    for (int f = 0; f < 2; ++f) {
        // z is f*64, so this vertex sits at z 0 in frame 0 and one unit higher in frame 1.
        s.vertices.push_back({64, -32, f * 64, 0x0000}); // straight up
        s.vertices.push_back({128, 0, 0, 0x0040});       // longitude a quarter turn: +x
        s.vertices.push_back({0, 0, -64, 0x4040});       // latitude and longitude a quarter turn: +y
    }
    m.surfaces.push_back(s);
    return fl::test::md3Bytes(m);
}

// What readMd3 throws for the model with the field at `at` set to value; a failure when it reads it.
fl::Error refusal(const std::string& model, std::size_t at, std::int32_t value, const std::string& path)
{
    Bytes bytes{model};
    // Overwrites the 4 bytes at `at` with value, leaving the rest of the model as built.
    bytes.put(at, value);
    try {
        fl::readMd3(bytes.data, path);
    } catch (const fl::Error& error) {
        return error;
    }
    // If the reader accepted the bytes, the failure is recorded and a placeholder error is
    // returned so the caller's checks can still run.
    ADD_FAILURE() << "read";
    return fl::Error("read", path, "");
}

void expectVec(const fl::Vec3& v, float x, float y, float z)
{
    // A small tolerance, because positions come back as fixed-point values divided into floats.
    EXPECT_NEAR(v[0], x, 1e-5);
    EXPECT_NEAR(v[1], y, 1e-5);
    EXPECT_NEAR(v[2], z, 1e-5);
}

} // namespace

TEST(Md3, ReadsFramesTagsAndSurfaces)
{
    const fl::Md3Model m = fl::readMd3(model(), "head.md3");
    EXPECT_EQ(m.name, "models/players/test/head.md3");
    ASSERT_EQ(m.frames.size(), 2u);
    expectVec(m.frames[1].mins, -1, -2, -3);
    expectVec(m.frames[1].maxs, 1, 2, 4);
    expectVec(m.frames[1].origin, 0, 0, 1);
    EXPECT_FLOAT_EQ(m.frames[1].radius, 4.5f);
    EXPECT_EQ(m.frames[1].name, "frame1");

    // tagCount counts tags per frame, while tags holds every frame's tags, 2 times 2 = 4.
    EXPECT_EQ(m.tagCount, 2);
    ASSERT_EQ(m.tags.size(), 4u);
    const fl::Md3Tag* head = m.tag(1, "tag_head");
    ASSERT_NE(head, nullptr);
    expectVec(head->origin, 0, 0, 20);
    expectVec(head->axis[2], 0, 0, 1);
    // tag() returns a pointer into tags: frame 0's second tag is tags[1].
    EXPECT_EQ(m.tag(0, "tag_weapon"), &m.tags[1]);
    EXPECT_EQ(m.tag(0, "tag_torso"), nullptr);
    // There is no frame 2, so even a known name gives nullptr.
    EXPECT_EQ(m.tag(2, "tag_head"), nullptr);

    ASSERT_EQ(m.surfaces.size(), 1u);
    const fl::Md3Surface& s = m.surfaces[0];
    // name is the normalised form used for matching; fileName keeps the bytes as stored.
    EXPECT_EQ(s.name, "h_head");
    EXPECT_EQ(s.fileName, "H_Head_1");
    EXPECT_EQ(s.shaders,
              (std::vector<std::string>{"models/players/test/head.tga", "models/players/test/head_red.tga"}));
    ASSERT_EQ(s.triangles.size(), 1u);
    EXPECT_EQ(s.triangles[0], (std::array<int, 3>{0, 1, 2}));
    ASSERT_EQ(s.texCoords.size(), 3u);
    EXPECT_FLOAT_EQ(s.texCoords[1][0], 0.25f);
    EXPECT_FLOAT_EQ(s.texCoords[1][1], 0.5f);
    EXPECT_EQ(s.vertexCount, 3);
    ASSERT_EQ(s.vertices.size(), 6u);
    // Stored positions are in 1/64 units: (64, -32, 0) reads as (1, -0.5, 0).
    expectVec(s.vertex(0, 0).position, 1, -0.5f, 0);
    expectVec(s.vertex(1, 0).position, 1, -0.5f, 1);
    expectVec(s.vertex(1, 2).position, 0, 0, -1);
    expectVec(s.vertex(0, 0).normal, 0, 0, 1);
    expectVec(s.vertex(0, 1).normal, 1, 0, 0);
    expectVec(s.vertex(0, 2).normal, 0, 1, 0);
}

TEST(Md3, NamesSurfacesAsTheGameDoes)
{
    // The expected names: lowercased, with a final underscore and single character dropped
    // ("H_Head_1" to "h_head", "a_b" to "a"); two characters after it ("l_legs_22") or none ("x_")
    // are kept.
    EXPECT_EQ(fl::md3SurfaceName("H_Head_1"), "h_head");
    EXPECT_EQ(fl::md3SurfaceName("u_torso"), "u_torso");
    EXPECT_EQ(fl::md3SurfaceName("x_"), "x_");
    EXPECT_EQ(fl::md3SurfaceName("a_b"), "a");
    EXPECT_EQ(fl::md3SurfaceName("l_legs_22"), "l_legs_22");
}

TEST(Md3, RefusesHostileCountsAndOffsets)
{
    const std::string good = model();
    // Surface fields are offsets from the surface header at kSurface, not from the start of the
    // file.
    const auto surfaceField = [](std::size_t at) { return kSurface + at; };
    const struct {
        const char* name;
        std::size_t at;
        std::int32_t value;
        const char* reason;
    } cases[] = {
        {"another mark", 0, 0x33504449 + 1, "IDP3"},
        {"another version", 4, 16, "version"},
        {"no frames", 76, 0, "no frames"},
        {"negative frames", 76, -5, "no frames"},
        {"1025 frames", 76, 1025, "1025 frames"},
        {"17 tags", 80, 17, "17 tags"},
        {"negative tags", 80, -1, "negative"},
        {"33 surfaces", 84, 33, "33 surfaces"},
        {"frames outside the file", 92, 1 << 30, "outside"},
        {"frames at a negative offset", 92, -108, "negative offset"},
        {"tags outside the file", 96, static_cast<std::int32_t>(kEnd) - 10, "outside"},
        {"surfaces outside the file", 100, static_cast<std::int32_t>(kEnd), "outside"},
        {"a surface's frames unlike the model's", surfaceField(72), 1, "frames"},
        {"257 shaders", surfaceField(76), 257, "257 shaders"},
        {"1000 vertices", surfaceField(80), 1000, "1000 vertices"},
        {"2000 triangles", surfaceField(84), 2000, "2000 triangles"},
        {"many triangles past the end", surfaceField(84), 1999, "outside"},
        {"triangles at a negative offset", surfaceField(88), -4, "negative"},
        {"shaders past the end", surfaceField(92), 1 << 20, "outside"},
        {"texture coordinates past the end", surfaceField(96), static_cast<std::int32_t>(kEnd - kSurface - 8),
         "outside"},
        {"vertices past the end", surfaceField(100), static_cast<std::int32_t>(kEnd - kSurface - 8), "outside"},
        {"a surface of no size", surfaceField(104), 0, "wrong size"},
        {"a triangle naming vertex 3 of 3", kTriangles + 8, 3, "vertex"},
        {"a triangle naming vertex -1", kTriangles, -1, "vertex"},
    };
    // Each error must carry the path given to the reader, as well as the expected phrase.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fl::Error error = refusal(good, c.at, c.value, "bad.md3");
        EXPECT_EQ(error.path(), "bad.md3");
        EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
    }
    // Cut anywhere, the model is refused, never read past its end.
    for (std::size_t size = 0; size < good.size(); size += 7)
        EXPECT_THROW(fl::readMd3(good.substr(0, size), "cut.md3"), fl::Error) << size;
    // A second surface that is not there.
    Bytes twoSurfaces{good};
    // Raising the surface count to 2 makes the reader look for a surface header that was never
    // written.
    twoSurfaces.put(84, 2);
    EXPECT_THROW(fl::readMd3(twoSurfaces.data, "bad.md3"), fl::Error);
}

// Blocks that share bytes would be decoded once for each claim: a few megabytes of vertices named by
// every surface become hundreds in memory. Each such layout is refused.
TEST(Md3, RefusesBlocksThatShareBytes)
{
    const std::string good = model();
    // Block offsets inside a surface count from the surface header, so an absolute block position
    // is turned into one by subtracting kSurface.
    const auto surfaceOffset = [](std::size_t block) { return static_cast<std::int32_t>(block - kSurface); };
    const struct {
        const char* name;
        std::size_t at;
        std::int32_t value;
    } cases[] = {
        {"frames over the header", 92, 0},
        {"tags over the frames", 96, static_cast<std::int32_t>(kFrames + 56)},
        {"the surface over the tags", 100, static_cast<std::int32_t>(kTags)},
        {"texture coordinates over the triangles", kSurface + 96, surfaceOffset(kTriangles)},
        {"vertices over the shaders", kSurface + 100, surfaceOffset(kShaders + 4)},
        {"triangles inside the surface's header", kSurface + 88, 8},
    };
    // Each case points one block at bytes already claimed by another, and the reason must mention
    // an overlap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fl::Error error = refusal(good, c.at, c.value, "shared.md3");
        EXPECT_NE(error.reason().find("overlap"), std::string::npos) << error.reason();
    }

    // A second surface whose header is its own, right after the first's, but whose blocks are the
    // first surface's.
    const std::string header = good.substr(kSurface, 108);
    // The surface header is written twice in a row; the first copy's blocks move 108 bytes further
    // on, to where the rest of the file now starts.
    Bytes two{good.substr(0, kSurface) + header + header + good.substr(kSurface + 108)};
    two.put(84, 2);
    // The first surface's end offset becomes 108, so the second surface starts right after the
    // first's header.
    two.put(kSurface + 104, 108); // the second surface follows the first's header
    // The first surface's block offsets grow by 108 to follow the moved blocks. The second keeps
    // the original values, which, counted from its own start 108 bytes later, land on the same
    // bytes: triangles at 244 + 108 = 352 from the first surface and 244 from the second both
    // reach absolute 1020.
    for (std::size_t field : {88u, 92u, 96u, 100u}) {
        two.put(kSurface + field, Bytes{header}.at(field) + 108);
        two.put(kSurface + 108 + field, Bytes{header}.at(field));
    }
    try {
        fl::readMd3(two.data, "shared.md3");
        ADD_FAILURE() << "read";
    } catch (const fl::Error& error) {
        EXPECT_NE(error.reason().find("surface 2's shaders overlap its surface 1's shaders"), std::string::npos)
            << error.reason();
    }
}
