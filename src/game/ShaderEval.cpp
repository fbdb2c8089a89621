/*
 * Computes a shader stage's per-vertex colours and texture coordinates on the CPU, following the
 * renderer's formulas. Waveforms come from five 1024-entry tables built once on first use;
 * waveValue() and animationFrame() turn a time into a wave value or an image index. stageColours()
 * fills four bytes per vertex from rgbGen, then rewrites alpha as alphaGen asks; stageTexCoords()
 * writes two floats per vertex from tcGen, then applies the tcMods in order. Each vertex holds
 * stride floats: position at 0, normal at 3 and texture coordinates at 6 and 7.
 */
#include "game/ShaderEval.h"

#include <algorithm>
#include <cmath>

namespace fl {

namespace {

// A power of two, so masking with kTableMask wraps any index into the table.
constexpr int kTableSize = 1024;
constexpr int kTableMask = kTableSize - 1;

struct Tables {
    std::array<float, kTableSize> sine{};
    std::array<float, kTableSize> square{};
    std::array<float, kTableSize> triangle{};
    std::array<float, kTableSize> sawtooth{};
    std::array<float, kTableSize> inverseSawtooth{};

    Tables()
    {
        for (int i = 0; i < kTableSize; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // As R_Init: DEG2RAD(i * 360 / 1023) in single precision.
            const float degrees = static_cast<float>(i) * 360.0f / static_cast<float>(kTableSize - 1);
            sine[k] = static_cast<float>(std::sin(degrees * static_cast<float>(M_PI) / 180.0f));
            square[k] = i < kTableSize / 2 ? 1.0f : -1.0f;
            // Rises from 0 to 1023/1024 and never reaches 1.
            sawtooth[k] = static_cast<float>(i) / kTableSize;
            inverseSawtooth[k] = 1.0f - sawtooth[k];
            // The first quarter rises from 0 to 255/256, the second mirrors it (entry 256 = 1 -
            // entry 0 = 1, entry 511 = 1 - 255/256), and the second half is the first half
            // negated.
            if (i < kTableSize / 2) {
                if (i < kTableSize / 4)
                    triangle[k] = static_cast<float>(i) / (kTableSize / 4);
                else
                    triangle[k] = 1.0f - triangle[k - kTableSize / 4];
            } else {
                triangle[k] = -triangle[k - kTableSize / 2];
            }
        }
    }
};

const Tables& tables()
{
    // Built once on first call; C++ guarantees that initialisation runs only once even across
    // threads.
    static const Tables instance;
    return instance;
}

float lookup(const std::array<float, kTableSize>& table, double at)
{
    // at counts cycles: 1.25 gives 1280 & 1023 = 256, and a negative -0.25 gives -256 & 1023 =
    // 768, so negative times wrap too.
    return table[static_cast<std::size_t>(static_cast<std::int64_t>(at * kTableSize) & kTableMask)];
}

float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

Vec3 at(const StageVertices& v, std::size_t i, std::size_t offset)
{
    const float* p = v.data + i * v.stride + offset;
    return {p[0], p[1], p[2]};
}

float dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero-length vector is returned unchanged instead of being divided by zero.
Vec3 normalised(Vec3 v)
{
    const float length = std::sqrt(dot(v, v));
    if (length > 0)
        for (float& c : v)
            c /= length;
    return v;
}

// Example: 255.9 gives 255 and -3 gives 0.
std::uint8_t byteOf(float value)
{
    // ri.ftol truncates; the renderer's callers clamp to 0-255 first.
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

// The fixed light position of alphaGen lightingSpecular, in the model's space (tr_shade_calc.c).
constexpr Vec3 kSpecularLightOrigin{-960, 1980, 96};

// Treats each (s, t) as a row vector times m plus t.
void transform(float* st, std::size_t count, const std::array<std::array<float, 2>, 2>& m,
               const std::array<float, 2>& t)
{
    for (std::size_t i = 0; i < count; ++i, st += 2) {
        const float s = st[0];
        const float u = st[1];
        st[0] = s * m[0][0] + u * m[1][0] + t[0];
        st[1] = s * m[0][1] + u * m[1][1] + t[1];
    }
}

} // namespace

EntityLight engineEntityLight()
{
    EntityLight light;
    for (std::size_t i = 0; i < 3; ++i) {
        // Ambient is 150 plus 32, capped at 255, directed is 150, all scaled by kIdentityLight.
        light.ambient[i] = std::min(kIdentityLight * 150 + kIdentityLight * 32, 255.0f * kIdentityLight);
        light.directed[i] = kIdentityLight * 150;
    }
    light.direction = normalised({0.45f, 0.3f, 0.9f});
    return light;
}

const std::array<float, 1024>& waveTable(WaveFunc func)
{
    const Tables& t = tables();
    switch (func) {
    case WaveFunc::Square:
        return t.square;
    case WaveFunc::Triangle:
        return t.triangle;
    case WaveFunc::Sawtooth:
        return t.sawtooth;
    case WaveFunc::InverseSawtooth:
        return t.inverseSawtooth;
    // Sin and Noise share the sine table; waveValue() never reads a table for Noise.
    case WaveFunc::Sin:
    case WaveFunc::Noise:
        break;
    }
    return t.sine;
}

float waveValue(const Wave& wave, double time)
{
    if (wave.func == WaveFunc::Noise)
        return wave.base;
    // Example: a sine with base 0.5, amplitude 0.5 and phase 0.25 at time 0 reads index 256, about
    // sin 90 degrees, so the result is about 1.0.
    return wave.base
           + lookup(waveTable(wave.func), static_cast<double>(wave.phase) + time * static_cast<double>(wave.frequency))
                 * wave.amplitude;
}

std::size_t animationFrame(const ShaderStage& stage, double time)
{
    if (stage.images.size() <= 1)
        return 0;
    // Multiplying by 1024 and shifting by 10 floors time times speed: time 2.5 at speed 3 gives
    // 7680 >> 10 = 7, which is frame 3 of 4 images.
    auto index = static_cast<std::int64_t>(time * static_cast<double>(stage.animationSpeed) * kTableSize);
    index >>= 10;
    if (index < 0)
        index = 0;
    return static_cast<std::size_t>(index % static_cast<std::int64_t>(stage.images.size()));
}

void stageColours(const ShaderStage& stage, const StageVertices& vertices, const ShadeInputs& inputs,
                  std::uint8_t* rgba)
{
    const std::size_t n = vertices.count;
    // Writes all four channels, so each rgbGen also sets an alpha that the alphaGen switch below
    // may replace.
    const auto fill = [rgba, n](std::array<std::uint8_t, 4> c) {
        for (std::size_t i = 0; i < n; ++i)
            std::copy(c.begin(), c.end(), rgba + i * 4);
    };
    const std::uint8_t identityByte = byteOf(255 * kIdentityLight);
    switch (stage.rgbGen) {
    case RgbGen::Identity:
        fill({255, 255, 255, 255});
        break;
    case RgbGen::IdentityLighting:
        fill({identityByte, identityByte, identityByte, identityByte});
        break;
    case RgbGen::LightingDiffuse: {
        const EntityLight& light = inputs.light;
        const std::array<std::uint8_t, 4> ambient{byteOf(light.ambient[0]), byteOf(light.ambient[1]),
                                                  byteOf(light.ambient[2]), 255};
        for (std::size_t i = 0; i < n; ++i) {
            const float incoming = dot(at(vertices, i, 3), light.direction);
            std::uint8_t* c = rgba + i * 4;
            // A normal facing away from the light direction gets ambient only, with alpha 255.
            if (incoming <= 0) {
                std::copy(ambient.begin(), ambient.end(), c);
                continue;
            }
            for (std::size_t k = 0; k < 3; ++k)
                c[k] = byteOf(std::min(light.ambient[k] + incoming * light.directed[k], 255.0f));
            c[3] = 255;
        }
        break;
    }
    case RgbGen::Vertex:
    case RgbGen::ExactVertex:
        fill({255, 255, 255, 255}); // an md3 has no vertex colours: the renderer's are white
        break;
    case RgbGen::OneMinusVertex:
        fill({0, 0, 0, 255});
        break;
    case RgbGen::Const:
        fill(stage.constant);
        break;
    case RgbGen::Wave: {
        // The wave is scaled by kIdentityLight except for Noise, then clamped to 0-1 before
        // becoming a byte.
        const float glow = clamp01(waveValue(stage.rgbWave, inputs.time)
                                   * (stage.rgbWave.func == WaveFunc::Noise ? 1.0f : kIdentityLight));
        const std::uint8_t v = byteOf(255 * glow);
        fill({v, v, v, 255});
        break;
    }
    case RgbGen::Entity:
        fill(inputs.entityColour);
        break;
    case RgbGen::OneMinusEntity: {
        const auto& e = inputs.entityColour;
        // Inverts all four channels, alpha included.
        fill({static_cast<std::uint8_t>(255 - e[0]), static_cast<std::uint8_t>(255 - e[1]),
              static_cast<std::uint8_t>(255 - e[2]), static_cast<std::uint8_t>(255 - e[3])});
        break;
    }
    }

    const auto setAlpha = [rgba, n](std::uint8_t a) {
        for (std::size_t i = 0; i < n; ++i)
            rgba[i * 4 + 3] = a;
    };
    switch (stage.alphaGen) {
    case AlphaGen::Skip:
        break;
    case AlphaGen::Identity:
        // Alpha stays as rgbGen wrote it for Identity, and for Vertex while kIdentityLight is 1;
        // every other case forces 255.
        if (stage.rgbGen != RgbGen::Identity && stage.rgbGen != RgbGen::Vertex)
            setAlpha(255);
        else if (stage.rgbGen == RgbGen::Vertex && kIdentityLight != 1.0f)
            setAlpha(255);
        break;
    case AlphaGen::Const:
        // rgbGen Const already copied constant[3] into alpha through fill.
        if (stage.rgbGen != RgbGen::Const)
            setAlpha(stage.constant[3]);
        break;
    case AlphaGen::Wave:
        // Unlike the rgbGen wave, the alpha wave is not scaled by kIdentityLight.
        setAlpha(static_cast<std::uint8_t>(255 * clamp01(waveValue(stage.alphaWave, inputs.time))));
        break;
    case AlphaGen::Entity:
        setAlpha(inputs.entityColour[3]);
        break;
    case AlphaGen::OneMinusEntity:
        setAlpha(static_cast<std::uint8_t>(255 - inputs.entityColour[3]));
        break;
    case AlphaGen::Vertex:
        // rgbGen Vertex has already written an alpha of 255.
        if (stage.rgbGen != RgbGen::Vertex)
            setAlpha(255);
        break;
    case AlphaGen::OneMinusVertex:
        setAlpha(0);
        break;
    case AlphaGen::LightingSpecular:
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 v = at(vertices, i, 0);
            const Vec3 normal = at(vertices, i, 3);
            const Vec3 lightDir = normalised(
                {kSpecularLightOrigin[0] - v[0], kSpecularLightOrigin[1] - v[1], kSpecularLightOrigin[2] - v[2]});
            const float d = dot(normal, lightDir);
            // Reflects the light direction about the normal as 2(n·L)n - L; its cosine against the
            // view direction is raised to the fourth power, so 0.5 gives 0.0625 × 255 = 15.
            const Vec3 reflected{normal[0] * 2 * d - lightDir[0], normal[1] * 2 * d - lightDir[1],
                                 normal[2] * 2 * d - lightDir[2]};
            const Vec3 viewer{inputs.viewOrigin[0] - v[0], inputs.viewOrigin[1] - v[1], inputs.viewOrigin[2] - v[2]};
            const float length = std::sqrt(dot(viewer, viewer));
            float l = length > 0 ? dot(reflected, viewer) / length : 0;
            int b = 0;
            if (l >= 0) {
                l = l * l;
                l = l * l;
                b = std::min(static_cast<int>(l * 255), 255);
            }
            rgba[i * 4 + 3] = static_cast<std::uint8_t>(b);
        }
        break;
    case AlphaGen::Portal:
        // Without a portal in view the renderer still fades by the distance to the camera.
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 v = at(vertices, i, 0);
            const Vec3 d{v[0] - inputs.viewOrigin[0], v[1] - inputs.viewOrigin[1], v[2] - inputs.viewOrigin[2]};
            // Example: a vertex 128 units from the camera with a portalRange of 256 gives 0.5, an
            // alpha of 127; at the range or beyond it is 255.
            const float len = std::sqrt(dot(d, d)) / inputs.portalRange;
            rgba[i * 4 + 3] = len < 0 ? 0 : (len > 1 ? 255 : static_cast<std::uint8_t>(len * 255));
        }
        break;
    }
}

void stageTexCoords(const ShaderStage& stage, const StageVertices& vertices, const ShadeInputs& inputs, float* st)
{
    const std::size_t n = vertices.count;
    switch (stage.tcGen) {
    case TcGen::Texture:
        for (std::size_t i = 0; i < n; ++i) {
            st[i * 2] = vertices.data[i * vertices.stride + 6];
            st[i * 2 + 1] = vertices.data[i * vertices.stride + 7];
        }
        break;
    case TcGen::Lightmap:
        std::fill(st, st + n * 2, 0.0f); // a model has no lightmap coordinates
        break;
    case TcGen::Vector:
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 v = at(vertices, i, 0);
            st[i * 2] = dot(v, stage.tcGenVectors[0]);
            st[i * 2 + 1] = dot(v, stage.tcGenVectors[1]);
        }
        break;
    case TcGen::Environment:
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 v = at(vertices, i, 0);
            const Vec3 normal = at(vertices, i, 3);
            // Reflects the view direction about the normal and maps its y and z to s and t: a
            // normal (1, 0, 0) seen head-on gives (0.5, 0.5).
            const Vec3 viewer =
                normalised({inputs.viewOrigin[0] - v[0], inputs.viewOrigin[1] - v[1], inputs.viewOrigin[2] - v[2]});
            const float d = dot(normal, viewer);
            const float reflected1 = normal[1] * 2 * d - viewer[1];
            const float reflected2 = normal[2] * 2 * d - viewer[2];
            st[i * 2] = 0.5f + reflected1 * 0.5f;
            st[i * 2 + 1] = 0.5f - reflected2 * 0.5f;
        }
        break;
    }

    const Tables& t = tables();
    // Each tcMod works on the result of those before it, so their order changes the outcome.
    for (const TcMod& mod : stage.tcMods) {
        switch (mod.kind) {
        case TcMod::Kind::None:
            return; // the renderer stops at the first it could not read
        case TcMod::Kind::Turb: {
            // The phase is offset by the vertex position at 1/1024 of a cycle per unit, using x +
            // z for s and y for t.
            const double now =
                static_cast<double>(mod.wave.phase) + inputs.time * static_cast<double>(mod.wave.frequency);
            for (std::size_t i = 0; i < n; ++i) {
                const Vec3 v = at(vertices, i, 0);
                st[i * 2] +=
                    lookup(t.sine, (static_cast<double>(v[0] + v[2]) * 1.0 / 128 * 0.125 + now)) * mod.wave.amplitude;
                st[i * 2 + 1] +=
                    lookup(t.sine, (static_cast<double>(v[1]) * 1.0 / 128 * 0.125 + now)) * mod.wave.amplitude;
            }
            break;
        }
        case TcMod::Kind::EntityTranslate:
            break; // the entity's shaderTexCoord is zero for a player
        case TcMod::Kind::Scroll: {
            double s = static_cast<double>(mod.scroll[0]) * inputs.time;
            double u = static_cast<double>(mod.scroll[1]) * inputs.time;
            // Only the fractional part is kept so that long times keep float precision; floor also
            // wraps negatives, so -0.25 becomes 0.75.
            s -= std::floor(s);
            u -= std::floor(u);
            for (std::size_t i = 0; i < n; ++i) {
                st[i * 2] = static_cast<float>(st[i * 2] + s);
                st[i * 2 + 1] = static_cast<float>(st[i * 2 + 1] + u);
            }
            break;
        }
        case TcMod::Kind::Scale:
            for (std::size_t i = 0; i < n; ++i) {
                st[i * 2] *= mod.scale[0];
                st[i * 2 + 1] *= mod.scale[1];
            }
            break;
        case TcMod::Kind::Stretch: {
            const float p = 1.0f / waveValue(mod.wave, inputs.time);
            // Scales by 1/wave about the centre: with p = 2, s becomes 2s - 0.5, so 0.5 stays at
            // 0.5.
            transform(st, n, {{{p, 0}, {0, p}}}, {0.5f - 0.5f * p, 0.5f - 0.5f * p});
            break;
        }
        case TcMod::Kind::Transform:
            transform(st, n, mod.matrix, mod.translate);
            break;
        case TcMod::Kind::Rotate: {
            const double degrees = -static_cast<double>(mod.rotateSpeed) * inputs.time;
            // 1024/360 table steps per degree; truncation and masking wrap negatives, so -90
            // degrees gives -256 and then entry 768.
            const auto index = static_cast<std::int64_t>(degrees * (kTableSize / 360.0f));
            const float sinValue = t.sine[static_cast<std::size_t>(index & kTableMask)];
            // Cosine is the sine a quarter of the table later.
            const float cosValue = t.sine[static_cast<std::size_t>((index + kTableSize / 4) & kTableMask)];
            // Rotates about (0.5, 0.5): for s = t = 0.5 the cos and sin terms cancel, and the
            // centre stays put.
            transform(st, n, {{{cosValue, sinValue}, {-sinValue, cosValue}}},
                      {0.5f - 0.5f * cosValue + 0.5f * sinValue, 0.5f - 0.5f * sinValue - 0.5f * cosValue});
            break;
        }
        }
    }
}

} // namespace fl
