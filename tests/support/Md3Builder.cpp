/*
 * Turns an Md3Data description into the bytes of an .md3 file. Each surface is first built as a
 * block of its own, so its length is known before the model header is written. The model header
 * holds offsets counted from the start of the file. Frames and tags follow the header, and the
 * surface blocks are appended last. Inside a surface, offsets count from the start of that
 * surface. md3Names fills a one-frame Md3Data with names only and passes it through md3Bytes.
 */
#include "support/Md3Builder.h"

#include "support/Bytes.h"

#include <stdexcept>

namespace fl::test {

namespace {

void vector(Bytes& b, const Md3Vector& v)
{
    for (float f : v)
        b.float32(f);
}

std::string surfaceBytes(const Md3SurfaceData& surface, std::size_t frames)
{
    const std::size_t vertexCount = surface.texCoords.size();
    // Every frame needs one vertex for each texture coordinate: 3 coordinates and 2 frames need 6
    // vertices. A mismatch throws before any bytes are made.
    if (surface.vertices.size() != vertexCount * frames)
        throw std::logic_error("md3Bytes: surface " + surface.name + " needs a vertex a texture coordinate a frame");
    const auto offset = [](std::size_t value) { return static_cast<std::int32_t>(value); };
    // Offsets from the surface's start. A shader takes 68 bytes, a triangle 12 (three int32), a
    // coordinate 8 (two floats) and a vertex 8 (four int16). For 1 shader, 2 triangles, 3 vertices
    // and 1 frame this gives 108, 176, 200, 224 and 248.
    const std::size_t shaders = md3::kSurfaceHeader;
    const std::size_t triangles = shaders + surface.shaders.size() * md3::kShader;
    const std::size_t texCoords = triangles + surface.triangles.size() * 12;
    const std::size_t vertices = texCoords + vertexCount * 8;
    const std::size_t end = vertices + surface.vertices.size() * 8;
    Bytes b;
    b.data = "IDP3";
    b.name(surface.name);
    b.int32(0); // flags
    b.int32(offset(frames));
    b.int32(offset(surface.shaders.size()));
    b.int32(offset(vertexCount));
    b.int32(offset(surface.triangles.size()));
    // The header stores the triangle offset before the shader offset, although the shader block
    // comes first in the bytes.
    b.int32(offset(triangles));
    b.int32(offset(shaders));
    b.int32(offset(texCoords));
    b.int32(offset(vertices));
    b.int32(offset(end));
    for (const auto& shader : surface.shaders) {
        b.name(shader);
        // Every shader's index is written as 0.
        b.int32(0);
    }
    for (const auto& triangle : surface.triangles)
        for (int index : triangle)
            b.int32(index);
    for (const auto& st : surface.texCoords) {
        b.float32(st[0]);
        b.float32(st[1]);
    }
    for (const auto& v : surface.vertices) {
        // int16 keeps only the low 16 bits of each int.
        b.int16(v.x);
        b.int16(v.y);
        b.int16(v.z);
        b.int16(v.normal);
    }
    return b.data;
}

} // namespace

std::string md3Bytes(const Md3Data& model)
{
    const std::size_t frames = model.frames.size();
    // tags lists every frame's tags in turn, so each frame holds total / frames: 6 tags over 2
    // frames gives 3. With no frames the count is 0, which avoids a division by zero.
    const std::size_t tagCount = frames == 0 ? 0 : model.tags.size() / frames;
    std::string surfaces;
    for (const auto& surface : model.surfaces)
        surfaces += surfaceBytes(surface, frames);
    const auto offset = [](std::size_t value) { return static_cast<std::int32_t>(value); };
    const std::size_t framesAt = md3::kHeader;
    // A frame is 56 bytes: three vectors (36), the radius (4) and a 16-byte name. A tag is 112
    // bytes: a 64-byte name, the origin (12) and three axes (36). For one frame and two tags this
    // gives frames at 108, tags at 164 and surfaces at 388.
    const std::size_t tagsAt = framesAt + frames * md3::kFrame;
    const std::size_t surfacesAt = tagsAt + model.tags.size() * md3::kTag;
    Bytes b;
    b.data = "IDP3";
    b.int32(15);
    b.name(model.name);
    b.int32(0); // flags
    b.int32(offset(frames));
    b.int32(offset(tagCount));
    b.int32(offset(model.surfaces.size()));
    b.int32(0); // skins
    b.int32(offset(framesAt));
    b.int32(offset(tagsAt));
    b.int32(offset(surfacesAt));
    // The end offset is where the surfaces start plus the length of all surface blocks.
    b.int32(offset(surfacesAt + surfaces.size()));
    for (const auto& frame : model.frames) {
        vector(b, frame.mins);
        vector(b, frame.maxs);
        vector(b, frame.origin);
        b.float32(frame.radius);
        b.name(frame.name, 16);
    }
    for (const auto& tag : model.tags) {
        b.name(tag.name);
        vector(b, tag.origin);
        for (const auto& axis : tag.axis)
            vector(b, axis);
    }
    return b.data + surfaces;
}

std::string md3Names(const std::vector<std::string>& surfaces, const std::vector<std::string>& tags)
{
    // The defaults give one frame, and tags with a zero origin and identity axes. With one frame
    // and no vertices, the surface check passes (0 == 0 * 1).
    Md3Data model;
    for (const auto& tag : tags)
        model.tags.emplace_back(tag);
    for (const auto& surface : surfaces) {
        model.surfaces.emplace_back();
        model.surfaces.back().name = surface;
    }
    return md3Bytes(model);
}

} // namespace fl::test
