/*
 * Reads the surface and tag names a .skin file can refer to from the raw bytes of an MD3 model,
 * refusing any file the game would not load. Reader does every bounds check and integer read and
 * throws Error with the path. readMd3Names checks the header and reads the tags as one block. It
 * then walks the surfaces, each found from the one before by its end offset.
 */
#include "fennerlode-templates/Md3Reader.h"

#include "base/Error.h"

#include <cstdint>

namespace fl {

namespace {

constexpr int kMd3Version = 15;
constexpr std::size_t kNameSize = 64;
constexpr std::size_t kHeaderSize = 108;
constexpr std::size_t kSurfaceHeaderSize = 108;
constexpr std::size_t kTagSize = 112;

// Header fields: ident, version, name[64], flags, numFrames, numTags, numSurfaces, numSkins,
// ofsFrames, ofsTags, ofsSurfaces, ofsEnd.
constexpr std::size_t kVersionAt = 4;
// numFrames follows ident (4), version (4), name (64) and flags (4), so it sits at 4 + 4 + 64 + 4
// = 76. The fields after it are four bytes apart.
constexpr std::size_t kNumFramesAt = 76;
constexpr std::size_t kNumTagsAt = 80;
constexpr std::size_t kNumSurfacesAt = 84;
constexpr std::size_t kOfsTagsAt = 96;
constexpr std::size_t kOfsSurfacesAt = 100;
// Surface fields: ident, name[64], flags, numFrames, numShaders, numVerts, numTriangles,
// ofsTriangles, ofsShaders, ofsSt, ofsXyzNormals, ofsEnd.
constexpr std::size_t kSurfaceNameAt = 4;
// ofsEnd is the tenth 4-byte field after the name, which ends at 67, so it sits at 68 + 9 * 4 =
// 104, and a surface header is 108 bytes.
constexpr std::size_t kSurfaceEndAt = 104;

class Reader {
public:
    Reader(std::string_view bytes, const std::string& path)
        : bytes_(bytes)
        , path_(path)
    {
    }

    [[noreturn]] void refuse(const std::string& reason) const
    {
        throw Error("Reading the model", path_, reason);
    }

    void need(std::uint64_t at, std::uint64_t size) const
    {
        // Testing at first keeps size - at from wrapping below zero. For example, with 100 bytes,
        // at 96 and size 8, the check finds 8 > 4 and refuses.
        if (at > bytes_.size() || size > bytes_.size() - at)
            refuse("the file is cut short or its offsets point outside it");
    }

    std::int32_t int32(std::uint64_t at) const
    {
        need(at, 4);
        std::uint32_t value = 0;
        // Little-endian: the bytes are shifted in from at+3 down to at, so 0F 00 00 00 gives 15.
        for (std::size_t i = 4; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
        return static_cast<std::int32_t>(value);
    }

    // A count or offset: refused when negative.
    std::uint64_t count(std::uint64_t at) const
    {
        const std::int32_t value = int32(at);
        if (value < 0)
            refuse("it holds a negative count or offset");
        return static_cast<std::uint64_t>(value);
    }

    // A name field: up to its first NUL, at most 64 characters.
    std::string name(std::uint64_t at) const
    {
        need(at, kNameSize);
        const std::string_view field = bytes_.substr(at, kNameSize);
        return std::string(field.substr(0, field.find('\0')));
    }

private:
    std::string_view bytes_;
    // Held by reference, so the caller's path must outlive the Reader.
    const std::string& path_;
};

// The game lower-cases surface names and cuts a trailing "_1" or "_2" (any "_x").
std::string surfaceName(std::string name)
{
    for (auto& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // "Head_1" becomes "head"; a name that is just "_1" is kept whole.
    if (name.size() > 2 && name[name.size() - 2] == '_')
        name.resize(name.size() - 2);
    return name;
}

} // namespace

Md3Names readMd3Names(std::string_view bytes, const std::string& path)
{
    const Reader in(bytes, path);
    in.need(0, kHeaderSize);
    if (bytes.substr(0, 4) != "IDP3")
        in.refuse("it is no MD3 model (no IDP3 mark)");
    if (in.int32(kVersionAt) != kMd3Version)
        in.refuse("its MD3 version is not 15");
    if (in.int32(kNumFramesAt) < 1)
        in.refuse("it has no frames");

    const std::uint64_t numTags = in.count(kNumTagsAt);
    const std::uint64_t numSurfaces = in.count(kNumSurfacesAt);
    // Both counts are bounded before any multiplying, so numTags * kTagSize stays small.
    if (numTags > kMaxMd3Tags)
        in.refuse("it has more than 16 tags");
    if (numSurfaces > kMaxMd3Surfaces)
        in.refuse("it has more than 32 surfaces");

    Md3Names names;
    const std::uint64_t ofsTags = in.count(kOfsTagsAt);
    // One check covers the whole tag block, so each name read in the loop lies inside it.
    in.need(ofsTags, numTags * kTagSize);
    for (std::uint64_t i = 0; i < numTags; ++i)
        names.tags.push_back(in.name(ofsTags + i * kTagSize));

    std::uint64_t surface = in.count(kOfsSurfacesAt);
    for (std::uint64_t i = 0; i < numSurfaces; ++i) {
        in.need(surface, kSurfaceHeaderSize);
        names.surfaces.push_back(surfaceName(in.name(surface + kSurfaceNameAt)));
        const std::uint64_t end = in.count(surface + kSurfaceEndAt);
        // ofsEnd is the surface's size from its own start. Anything under a header, zero included,
        // would leave the walk on the same or overlapping bytes.
        if (end < kSurfaceHeaderSize)
            in.refuse("surface " + std::to_string(i + 1) + " has a wrong size");
        surface += end;
    }
    return names;
}

} // namespace fl
