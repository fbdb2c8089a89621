#include "game/formats/Md3.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes little-endian values into a growing byte string, as an .md3 holds them.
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
    void put(std::size_t at, std::int32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            data[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
    }
};

// The test model: two frames, tags tag_head and tag_weapon, one surface "H_Head_1" with two shaders,
// three vertices and one triangle.
constexpr std::size_t kFrames = 108;
constexpr std::size_t kTags = kFrames + 2 * 56;
constexpr std::size_t kSurface = kTags + 2 * 2 * 112;
constexpr std::size_t kShaders = kSurface + 108;
constexpr std::size_t kTriangles = kShaders + 2 * 68;
constexpr std::size_t kTexCoords = kTriangles + 12;
constexpr std::size_t kVertices = kTexCoords + 3 * 8;
constexpr std::size_t kEnd = kVertices + 2 * 3 * 8;

std::string model()
{
    Bytes b;
    b.data = "IDP3";
    b.int32(15);
    b.name("models/players/test/head.md3");
    b.int32(0); // flags
    b.int32(2); // frames
    b.int32(2); // tags
    b.int32(1); // surfaces
    b.int32(0); // skins
    b.int32(kFrames);
    b.int32(kTags);
    b.int32(kSurface);
    b.int32(kEnd);
    for (int f = 0; f < 2; ++f) {
        for (float v : {-1.f, -2.f, -3.f, 1.f, 2.f, 3.f + static_cast<float>(f), 0.f, 0.f, 0.f + static_cast<float>(f)})
            b.float32(v);
        b.float32(4.5f);
        b.name("frame" + std::to_string(f), 16);
    }
    for (int f = 0; f < 2; ++f) {
        for (const char* tag : {"tag_head", "tag_weapon"}) {
            b.name(tag);
            for (float v : {0.f, 0.f, 10.f * static_cast<float>(f + 1)})
                b.float32(v);
            for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
                b.float32(v);
        }
    }
    b.data += "IDP3";
    b.name("H_Head_1");
    b.int32(0); // flags
    b.int32(2); // frames
    b.int32(2); // shaders
    b.int32(3); // vertices
    b.int32(1); // triangles
    b.int32(static_cast<std::int32_t>(kTriangles - kSurface));
    b.int32(static_cast<std::int32_t>(kShaders - kSurface));
    b.int32(static_cast<std::int32_t>(kTexCoords - kSurface));
    b.int32(static_cast<std::int32_t>(kVertices - kSurface));
    b.int32(static_cast<std::int32_t>(kEnd - kSurface));
    for (const char* shader : {"models/players/test/head.tga", "models/players/test/head_red.tga"}) {
        b.name(shader);
        b.int32(0);
    }
    for (int index : {0, 1, 2})
        b.int32(index);
    for (float v : {0.f, 0.f, 0.25f, 0.5f, 1.f, 1.f})
        b.float32(v);
    // Positions in 1/64 units; normals as latitude (high byte) and longitude (low byte).
    for (int f = 0; f < 2; ++f) {
        b.int16(64);
        b.int16(-32);
        b.int16(f * 64);
        b.int16(0x0000); // straight up
        b.int16(128);
        b.int16(0);
        b.int16(0);
        b.int16(0x0040); // longitude a quarter turn: +x
        b.int16(0);
        b.int16(0);
        b.int16(-64);
        b.int16(0x4040); // latitude and longitude a quarter turn: +y
    }
    return b.data;
}

std::int32_t fieldValue(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(value);
}

void expectVec(const fl::Vec3& v, float x, float y, float z)
{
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

    EXPECT_EQ(m.tagCount, 2);
    ASSERT_EQ(m.tags.size(), 4u);
    const fl::Md3Tag* head = m.tag(1, "tag_head");
    ASSERT_NE(head, nullptr);
    expectVec(head->origin, 0, 0, 20);
    expectVec(head->axis[2], 0, 0, 1);
    EXPECT_EQ(m.tag(0, "tag_weapon"), &m.tags[1]);
    EXPECT_EQ(m.tag(0, "tag_torso"), nullptr);
    EXPECT_EQ(m.tag(2, "tag_head"), nullptr);

    ASSERT_EQ(m.surfaces.size(), 1u);
    const fl::Md3Surface& s = m.surfaces[0];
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
    expectVec(s.vertex(0, 0).position, 1, -0.5f, 0);
    expectVec(s.vertex(1, 0).position, 1, -0.5f, 1);
    expectVec(s.vertex(1, 2).position, 0, 0, -1);
    expectVec(s.vertex(0, 0).normal, 0, 0, 1);
    expectVec(s.vertex(0, 1).normal, 1, 0, 0);
    expectVec(s.vertex(0, 2).normal, 0, 1, 0);
}

TEST(Md3, NamesSurfacesAsTheGameDoes)
{
    EXPECT_EQ(fl::md3SurfaceName("H_Head_1"), "h_head");
    EXPECT_EQ(fl::md3SurfaceName("u_torso"), "u_torso");
    EXPECT_EQ(fl::md3SurfaceName("x_"), "x_");
    EXPECT_EQ(fl::md3SurfaceName("a_b"), "a");
    EXPECT_EQ(fl::md3SurfaceName("l_legs_22"), "l_legs_22");
}

TEST(Md3, RefusesHostileCountsAndOffsets)
{
    const std::string good = model();
    const auto surfaceField = [](std::size_t at) {
        return kSurface + at;
    };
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes{good};
        bytes.put(c.at, c.value);
        try {
            fl::readMd3(bytes.data, "bad.md3");
            ADD_FAILURE() << "read";
        } catch (const fl::Error& error) {
            EXPECT_EQ(error.path(), "bad.md3");
            EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
        }
    }
    // Cut anywhere, the model is refused, never read past its end.
    for (std::size_t size = 0; size < good.size(); size += 7)
        EXPECT_THROW(fl::readMd3(good.substr(0, size), "cut.md3"), fl::Error) << size;
    // A second surface that is not there.
    Bytes twoSurfaces{good};
    twoSurfaces.put(84, 2);
    EXPECT_THROW(fl::readMd3(twoSurfaces.data, "bad.md3"), fl::Error);
}

// Blocks that share bytes would be decoded once for each claim: a few megabytes of vertices named by
// every surface become hundreds in memory. Each such layout is refused.
TEST(Md3, RefusesBlocksThatShareBytes)
{
    const std::string good = model();
    const auto surfaceOffset = [](std::size_t block) {
        return static_cast<std::int32_t>(block - kSurface);
    };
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes{good};
        bytes.put(c.at, c.value);
        try {
            fl::readMd3(bytes.data, "shared.md3");
            ADD_FAILURE() << "read";
        } catch (const fl::Error& error) {
            EXPECT_NE(error.reason().find("overlap"), std::string::npos) << error.reason();
        }
    }

    // A second surface whose header is its own, right after the first's, but whose blocks are the
    // first surface's.
    const std::string header = good.substr(kSurface, 108);
    Bytes two{good.substr(0, kSurface) + header + header + good.substr(kSurface + 108)};
    two.put(84, 2);
    two.put(kSurface + 104, 108); // the second surface follows the first's header
    for (std::size_t field : {88u, 92u, 96u, 100u}) {
        two.put(kSurface + field, fieldValue(header, field) + 108);
        two.put(kSurface + 108 + field, fieldValue(header, field));
    }
    try {
        fl::readMd3(two.data, "shared.md3");
        ADD_FAILURE() << "read";
    } catch (const fl::Error& error) {
        EXPECT_NE(error.reason().find("surface 2's shaders overlap its surface 1's shaders"), std::string::npos)
            << error.reason();
    }
}
