// Any bytes as an .md3 model: the reader must neither crash nor read past the end, and what it
// reads holds together: triangles name vertices that exist, every frame has every vertex and tag,
// normals are unit length and surface names are as the game names them.
#include "base/Error.h"
#include "game/formats/Md3.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const fl::Md3Model model = fl::readMd3(bytes, "fuzz.md3");
        const std::size_t frames = model.frames.size();
        if (frames < 1 || model.tags.size() != frames * static_cast<std::size_t>(model.tagCount))
            std::abort();
        for (const auto& surface : model.surfaces) {
            if (surface.vertices.size() != frames * static_cast<std::size_t>(surface.vertexCount)
                || surface.texCoords.size() != static_cast<std::size_t>(surface.vertexCount)
                || surface.name != fl::md3SurfaceName(surface.fileName))
                std::abort();
            for (const auto& triangle : surface.triangles) {
                for (const int index : triangle) {
                    if (index < 0 || index >= surface.vertexCount)
                        std::abort();
                }
            }
            for (const auto& vertex : surface.vertices) {
                const auto& n = vertex.normal;
                if (std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1.0f) > 1e-3f)
                    std::abort();
            }
        }
    } catch (const fl::Error&) {
    }
    return 0;
}
