/*
 * Parses a Quake III .md3 model from a byte view into an Md3Model, and throws fl::Error for
 * anything out of bounds or past the game's limits. Reader does bounds-checked little-endian reads
 * by absolute offset. Blocks records every range that is decoded, so each range is claimed before
 * it is walked. readMd3 claims and reads the header, frames and tags, then follows the chain of
 * surfaces, handing each one to readSurface with the same Reader and Blocks. readSurface takes its
 * offsets relative to the surface's start, checks every triangle corner against the vertex count,
 * and decodes positions and normals frame by frame.
 */
#include "game/formats/Md3.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fl {

namespace {

// On-disk sizes in bytes of each record; arrays in the file are walked by multiplying an index by
// one of these, so each must match the format exactly.
constexpr std::int32_t kVersion = 15;
constexpr std::size_t kNameSize = 64;
constexpr std::size_t kHeaderSize = 108;
constexpr std::size_t kFrameSize = 56;
constexpr std::size_t kTagSize = 112;
constexpr std::size_t kSurfaceHeaderSize = 108;
constexpr std::size_t kShaderSize = 68;
constexpr std::size_t kTriangleSize = 12;
constexpr std::size_t kTexCoordSize = 8;
constexpr std::size_t kVertexSize = 8;
// Positions are stored as 16-bit integers in 1/64 units: a stored 128 becomes 2.0 game units.
constexpr float kPositionScale = 1.0f / 64;
// 2π as a double, so the normal table is computed in double and only then narrowed to float.
constexpr double kTwoPi = 6.283185307179586;

// Reads fields from the whole file by absolute offset, and every read goes through need(), so a
// bad offset throws rather than reading outside bytes_. path_ is held by reference, so the
// caller's string must outlive the Reader.
class Reader {
public:
    Reader(std::string_view bytes, const std::string& path)
        : bytes_(bytes)
        , path_(path)
    {
    }

    [[noreturn]] void refuse(const std::string& reason) const { throw Error("Reading the model", path_, reason); }

    void need(std::uint64_t at, std::uint64_t size) const
    {
        // at is tested first so that bytes_.size() - at cannot wrap; comparing size with what is
        // left, not at + size with the end, also keeps a huge size from overflowing.
        if (at > bytes_.size() || size > bytes_.size() - at)
            refuse("the file is cut short or its offsets point outside it");
    }

    std::uint32_t uint32(std::uint64_t at) const
    {
        need(at, 4);
        std::uint32_t value = 0;
        // Byte 3 is shifted in first and byte 0 last, so the value is little-endian on any host:
        // bytes 0F 00 00 00 give 15.
        for (std::size_t i = 4; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at) + i]);
        return value;
    }

    std::int32_t int32(std::uint64_t at) const
    {
        const std::uint32_t value = uint32(at);
        std::int32_t result;
        // Copying the bits gives the two's-complement value without a pointer cast: FF FF FF FF
        // reads as -1.
        std::memcpy(&result, &value, sizeof result);
        return result;
    }

    float float32(std::uint64_t at) const
    {
        const std::uint32_t value = uint32(at);
        float result;
        std::memcpy(&result, &value, sizeof result);
        return result;
    }

    // The bytes from at on; only after need() has checked the block.
    const unsigned char* at(std::uint64_t offset) const
    {
        return reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
    }

    Vec3 vec3(std::uint64_t at) const { return {float32(at), float32(at + 4), float32(at + 8)}; }

    // A count or an offset, between 0 and limit.
    std::uint64_t count(std::uint64_t at, std::int64_t limit, const std::string& what) const
    {
        // A negative value is refused with its own message before the limit test; a value equal to
        // limit passes, so with kMd3MaxVertices at 999 a count of 999 is read and 1000 refused.
        const std::int32_t value = int32(at);
        if (value < 0)
            refuse("it holds a negative " + what);
        if (value > limit)
            refuse("it has " + std::to_string(value) + " " + what + ", more than the game's " + std::to_string(limit));
        return static_cast<std::uint64_t>(value);
    }

    std::uint64_t offset(std::uint64_t at) const
    {
        // Offsets get no upper bound here; the later need() or claim() on the block they point to
        // bounds them.
        const std::int32_t value = int32(at);
        if (value < 0)
            refuse("it holds a negative offset");
        return static_cast<std::uint64_t>(value);
    }

    // A name field: up to its first NUL.
    std::string name(std::uint64_t at, std::size_t size = kNameSize) const
    {
        need(at, size);
        const std::string_view field = bytes_.substr(static_cast<std::size_t>(at), size);
        // A field with no NUL keeps all its size bytes, since find then returns npos and substr
        // takes the whole field.
        return std::string(field.substr(0, field.find('\0')));
    }

private:
    std::string_view bytes_;
    const std::string& path_;
};

// The parts of the file that the model is read from. No two may share bytes: a block read twice
// would be decoded twice, and 32 surfaces over one block of vertices would cost 32 times the file.
class Blocks {
public:
    explicit Blocks(const Reader& in)
        : in_(in)
    {
    }

    // Bounds are checked before the empty case returns, so even a zero-sized block must start
    // inside the file; zero-sized blocks are not recorded and so overlap nothing.
    void claim(std::uint64_t at, std::uint64_t size, const std::string& what)
    {
        in_.need(at, size);
        if (size == 0)
            return;
        for (const Block& block : blocks_) {
            // Half-open ranges overlap when each starts before the other ends: [100,150) and
            // [140,160) clash, [100,150) and [150,160) do not.
            if (at < block.at + block.size && block.at < at + size)
                in_.refuse("its " + what + " overlap its " + block.what);
        }
        blocks_.push_back({at, size, what});
    }

private:
    struct Block {
        std::uint64_t at;
        std::uint64_t size;
        std::string what;
    };

    const Reader& in_;
    std::vector<Block> blocks_; // at most 3 + 5 per surface
};

// Little-endian values from a block whose bounds are already checked.
std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t leInt32(const unsigned char* p)
{
    const std::uint32_t bits = le32(p);
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float leFloat(const unsigned char* p)
{
    const std::uint32_t bits = le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int16_t leInt16(const unsigned char* p)
{
    // The OR is computed in int; the cast keeps the low 16 bits and memcpy gives their
    // two's-complement value, so bytes FF FF read as -1.
    const auto bits = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    std::int16_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The game's normal encoding: latitude in the high byte, longitude in the low byte, 256 steps each
// around the circle.
struct NormalTable {
    std::array<float, 256> sine{};
    std::array<float, 256> cosine{};

    // 256 evenly spaced angles over a full turn, so index 64 is a quarter turn; readSurface builds
    // this once as a function-local static.
    NormalTable()
    {
        for (std::size_t i = 0; i < 256; ++i) {
            sine[i] = static_cast<float>(std::sin(static_cast<double>(i) * kTwoPi / 256));
            cosine[i] = static_cast<float>(std::cos(static_cast<double>(i) * kTwoPi / 256));
        }
    }

    Vec3 decode(std::int16_t encoded) const
    {
        const auto bits = static_cast<std::uint16_t>(encoded);
        const std::size_t lat = (bits >> 8) & 0xff;
        const std::size_t lng = bits & 0xff;
        // Encoded 0 gives latitude 0 and longitude 0, so (cos0·sin0, sin0·sin0, cos0) = (0, 0, 1),
        // straight along z.
        return {cosine[lat] * sine[lng], sine[lat] * sine[lng], cosine[lng]};
    }
};

// Reads one surface whose header starts at the absolute offset at; number only names the surface
// in messages, counted from 1.
Md3Surface readSurface(const Reader& in, Blocks& blocks, std::uint64_t at, std::size_t frameCount, std::size_t number)
{
    const std::string which = "surface " + std::to_string(number);
    blocks.claim(at, kSurfaceHeaderSize, which + "'s header");
    Md3Surface surface;
    surface.fileName = in.name(at + 4);
    surface.name = md3SurfaceName(surface.fileName);
    const std::uint64_t frames = in.count(at + 72, kMd3MaxFrames, "frames in " + which);
    const std::uint64_t shaders = in.count(at + 76, kMd3MaxShaders, "shaders in " + which);
    const std::uint64_t vertices = in.count(at + 80, kMd3MaxVertices, "vertices in " + which);
    const std::uint64_t triangles = in.count(at + 84, kMd3MaxTriangles, "triangles in " + which);
    // Vertices are stored frame by frame and looked up by the model's frame number, so every
    // surface must carry exactly as many frames as the model.
    if (frames != frameCount)
        in.refuse(which + " has " + std::to_string(frames) + " frames, the model " + std::to_string(frameCount));
    // A surface's offsets count from its own header, unlike the model's, which count from the
    // start of the file.
    const std::uint64_t ofsTriangles = at + in.offset(at + 88);
    const std::uint64_t ofsShaders = at + in.offset(at + 92);
    const std::uint64_t ofsTexCoords = at + in.offset(at + 96);
    const std::uint64_t ofsVertices = at + in.offset(at + 100);

    blocks.claim(ofsShaders, shaders * kShaderSize, which + "'s shaders");
    for (std::uint64_t i = 0; i < shaders; ++i)
        surface.shaders.push_back(in.name(ofsShaders + i * kShaderSize));

    // The block is claimed before at() is used, which keeps the pointer walk inside the bytes;
    // triangles * 12 stays below 24000, so the end pointer cannot overflow.
    blocks.claim(ofsTriangles, triangles * kTriangleSize, which + "'s triangles");
    surface.triangles.reserve(static_cast<std::size_t>(triangles));
    for (const unsigned char* p = in.at(ofsTriangles); p != in.at(ofsTriangles + triangles * kTriangleSize);
         p += kTriangleSize) {
        std::array<int, 3> triangle{};
        for (std::size_t corner = 0; corner < 3; ++corner) {
            const std::int32_t index = leInt32(p + corner * 4);
            // Each corner must name one of this surface's vertices, so the index stays valid for
            // vertex() in every frame.
            if (index < 0 || static_cast<std::uint64_t>(index) >= vertices)
                in.refuse("a triangle of " + which + " names a vertex it does not have");
            triangle[corner] = index;
        }
        surface.triangles.push_back(triangle);
    }

    blocks.claim(ofsTexCoords, vertices * kTexCoordSize, which + "'s texture coordinates");
    surface.texCoords.reserve(static_cast<std::size_t>(vertices));
    for (const unsigned char* p = in.at(ofsTexCoords); p != in.at(ofsTexCoords + vertices * kTexCoordSize);
         p += kTexCoordSize)
        surface.texCoords.push_back({leFloat(p), leFloat(p + 4)});

    // At most 1024 frames of 999 vertices at 8 bytes, about 8 MB, so the product cannot overflow.
    blocks.claim(ofsVertices, frames * vertices * kVertexSize, which + "'s vertices");
    surface.vertexCount = static_cast<int>(vertices);
    static const NormalTable normals;
    // Sized to frames * vertices and filled in file order, which is the frame-major order that
    // Md3Surface::vertex indexes.
    surface.vertices.resize(static_cast<std::size_t>(frames * vertices));
    const unsigned char* p = in.at(ofsVertices);
    for (Md3Vertex& vertex : surface.vertices) {
        for (std::size_t axis = 0; axis < 3; ++axis)
            vertex.position[axis] = static_cast<float>(leInt16(p + axis * 2)) * kPositionScale;
        // Bytes 6 and 7 hold the packed latitude and longitude; decode uses only the int16's bits,
        // taken as unsigned.
        vertex.normal = normals.decode(leInt16(p + 6));
        p += kVertexSize;
    }
    return surface;
}

} // namespace

const Md3Tag* Md3Model::tag(int frame, std::string_view tagName) const
{
    // A frame outside the model gives null rather than an index past tags.
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames.size())
        return nullptr;
    for (int i = 0; i < tagCount; ++i) {
        // Tags are frame-major, so frame 2 of a model with 3 tags a frame starts at index 6; only
        // that frame's slice is searched, and the first match wins.
        const Md3Tag& candidate = tags[static_cast<std::size_t>(frame * tagCount + i)];
        if (candidate.name == tagName)
            return &candidate;
    }
    return nullptr;
}

std::string md3SurfaceName(std::string name)
{
    // The suffix test runs on the folded name: "Head_1" becomes "head". A name of exactly two
    // characters, such as "_1", is kept whole.
    name = foldCase(name);
    if (name.size() > 2 && name[name.size() - 2] == '_')
        name.resize(name.size() - 2);
    return name;
}

Md3Model readMd3(std::string_view bytes, const std::string& path)
{
    const Reader in(bytes, path);
    Blocks blocks(in);
    // Claiming the header first also proves that 108 bytes are there, which the IDP3 test and
    // every header read below rely on.
    blocks.claim(0, kHeaderSize, "header");
    if (bytes.substr(0, 4) != "IDP3")
        in.refuse("it is no MD3 model (no IDP3 mark)");
    if (in.int32(4) != kVersion)
        in.refuse("its MD3 version is not 15");
    // Zero frames are refused here with their own message, since count() alone would accept 0.
    if (in.int32(76) < 1)
        in.refuse("it has no frames");
    const std::uint64_t frameCount = in.count(76, kMd3MaxFrames, "frames");
    const std::uint64_t tagCount = in.count(80, kMd3MaxTags, "tags");
    const std::uint64_t surfaceCount = in.count(84, kMd3MaxSurfaces, "surfaces");

    Md3Model model;
    model.name = in.name(8);

    const std::uint64_t ofsFrames = in.offset(92);
    blocks.claim(ofsFrames, frameCount * kFrameSize, "frames");
    for (std::uint64_t i = 0; i < frameCount; ++i) {
        const std::uint64_t at = ofsFrames + i * kFrameSize;
        Md3Frame frame;
        // Frame record: mins at 0, maxs at 12, origin at 24, radius at 36 and a 16-byte name at
        // 40, filling 56 bytes.
        frame.mins = in.vec3(at);
        frame.maxs = in.vec3(at + 12);
        frame.origin = in.vec3(at + 24);
        frame.radius = in.float32(at + 36);
        frame.name = in.name(at + 40, 16);
        model.frames.push_back(frame);
    }

    const std::uint64_t ofsTags = in.offset(96);
    blocks.claim(ofsTags, frameCount * tagCount * kTagSize, "tags");
    model.tagCount = static_cast<int>(tagCount);
    // One record per tag per frame, frame by frame, tagCount to a frame, which is the order
    // Md3Model::tag indexes.
    for (std::uint64_t i = 0; i < frameCount * tagCount; ++i) {
        const std::uint64_t at = ofsTags + i * kTagSize;
        Md3Tag tag;
        tag.name = in.name(at);
        // After the 64-byte name come the origin at 64 and three 12-byte axis vectors at 76, 88
        // and 100, filling the 112-byte record.
        tag.origin = in.vec3(at + 64);
        for (std::size_t axis = 0; axis < 3; ++axis)
            tag.axis[axis] = in.vec3(at + 76 + axis * 12);
        model.tags.push_back(tag);
    }

    // Surfaces are chained: the first starts at the header's offset from the start of the file,
    // and each next one starts where the previous began plus the size at byte 104 of its header.
    std::uint64_t at = in.offset(100);
    for (std::uint64_t i = 0; i < surfaceCount; ++i) {
        model.surfaces.push_back(
            readSurface(in, blocks, at, static_cast<std::size_t>(frameCount), static_cast<std::size_t>(i + 1)));
        const std::uint64_t size = in.offset(at + 104);
        // A size below a surface header's would start the next surface inside this one's header;
        // this test names that case directly, rather than leaving it to be caught as an overlap.
        if (size < kSurfaceHeaderSize)
            in.refuse("surface " + std::to_string(i + 1) + " has a wrong size");
        at += size;
    }
    return model;
}

} // namespace fl
