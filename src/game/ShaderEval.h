#pragma once

// What the renderer computes per vertex for one shader stage on a model (renderergl1's
// tr_shade.c ComputeColors and ComputeTexCoords with tr_shade_calc.c): colours from rgbGen and
// alphaGen, texture coordinates from tcGen and the tcMods in order, the waves from the engine's
// function tables, and the entity's light as R_SetupEntityLighting sets it. Everything is in the
// model's own space, where the engine does these sums too.

#include "game/formats/Md3.h"
#include "game/formats/ShaderDefinition.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fl {

// The renderer's identity light: 1 in a window (r_overBrightBits only applies full screen).
inline constexpr float kIdentityLight = 1.0f;

// The light on one entity.
struct EntityLight {
    Vec3 ambient{};
    Vec3 directed{};
    Vec3 direction{}; // unit length, towards the light, in the model's space
};

// R_SetupEntityLighting without a level (the game's menus): ambient and directed 150 each, the
// minimum 32 added to the ambient, the direction of the default sun (0.45, 0.3, 0.9).
EntityLight engineEntityLight();

// The engine's function tables (1024 entries each), as R_Init fills them.
const std::array<float, 1024>& waveTable(WaveFunc func);

// A wave at shader time seconds: base + table[(phase + time * frequency) * 1024] * amplitude.
// Noise, which the engine draws from its random table, gives its base.
float waveValue(const Wave& wave, double time);

// The frame of an animMap at shader time, as R_BindAnimatedImage picks it.
std::size_t animationFrame(const ShaderStage& stage, double time);

// The frame of the world the stage is drawn in.
struct ShadeInputs {
    double time = 0;   // shader time in seconds
    Vec3 viewOrigin{}; // the camera, in the model's space
    EntityLight light = engineEntityLight();
    std::array<std::uint8_t, 4> entityColour{255, 255, 255, 255}; // the entity's shaderRGBA
    float portalRange = 256;
};

// The model's vertices as the renderer holds them: count vertices of stride floats each, with
// x y z at 0, the normal at 3 and s t at 6 (PlayerMesh's layout). No vertex colours: an md3 has
// none, so vertex colours are white.
struct StageVertices {
    const float* data = nullptr;
    std::size_t count = 0;
    std::size_t stride = 8;
};

// Colours as ComputeColors makes them: 4 bytes a vertex into rgba.
void stageColours(const ShaderStage& stage, const StageVertices& vertices, const ShadeInputs& inputs,
                  std::uint8_t* rgba);

// Texture coordinates as ComputeTexCoords makes them: 2 floats a vertex into st.
void stageTexCoords(const ShaderStage& stage, const StageVertices& vertices, const ShadeInputs& inputs, float* st);

} // namespace fl
