#pragma once

// Builds the bytes of a small .md3 model for the tests: one frame, the given tags and surfaces
// (each surface a header of one frame without shaders, vertices or triangles: all the names need).

#include <cstdint>
#include <string>
#include <vector>

namespace fl::test {

inline void putInt(std::string& bytes, std::size_t at, std::int32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
}

inline void putName(std::string& bytes, std::size_t at, const std::string& name)
{
    bytes.replace(at, name.size(), name);
}

inline std::string md3Bytes(const std::vector<std::string>& surfaces, const std::vector<std::string>& tags = {})
{
    constexpr std::size_t header = 108, frame = 56, tag = 112, surface = 108;
    std::string bytes(header + frame + tags.size() * tag + surfaces.size() * surface, '\0');
    bytes.replace(0, 4, "IDP3");
    putInt(bytes, 4, 15);
    putName(bytes, 8, "model");
    putInt(bytes, 76, 1);
    putInt(bytes, 80, static_cast<std::int32_t>(tags.size()));
    putInt(bytes, 84, static_cast<std::int32_t>(surfaces.size()));
    putInt(bytes, 92, static_cast<std::int32_t>(header));
    putInt(bytes, 96, static_cast<std::int32_t>(header + frame));
    putInt(bytes, 100, static_cast<std::int32_t>(header + frame + tags.size() * tag));
    putInt(bytes, 104, static_cast<std::int32_t>(bytes.size()));
    for (std::size_t i = 0; i < tags.size(); ++i)
        putName(bytes, header + frame + i * tag, tags[i]);
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        const std::size_t at = header + frame + tags.size() * tag + i * surface;
        bytes.replace(at, 4, "IDP3");
        putName(bytes, at + 4, surfaces[i]);
        putInt(bytes, at + 72, 1); // frames
        for (const std::size_t offset : {88u, 92u, 96u, 100u, 104u}) // triangles, shaders, st, vertices, end
            putInt(bytes, at + offset, static_cast<std::int32_t>(surface));
    }
    return bytes;
}

} // namespace fl::test
