#pragma once

// One shader of a scripts/*.shader file read as the renderer reads it (renderergl1's ParseShader and
// ParseStage): its stages in order with their blending, alpha test, depth settings, colour and
// alpha sources, texture coordinate sources and modifiers, and the shader's culling and sort.
// Images are kept as the paths the script names; finding them is the caller's part, since a stage
// whose image the game does not have ends the shader there (see truncateAt).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

enum class BlendFactor {
    Zero,
    One,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
    SrcAlphaSaturate,
    SrcColor,
    OneMinusSrcColor,
};

enum class AlphaTest { None, Gt0, Lt128, Ge128 };

enum class WaveFunc { Sin, Triangle, Square, Sawtooth, InverseSawtooth, Noise };

struct Wave {
    WaveFunc func = WaveFunc::Sin;
    float base = 0;
    float amplitude = 0;
    float phase = 0;
    float frequency = 0;
};

// The renderer's colour sources. IdentityLighting is also what a stage without rgbGen gets when it
// is opaque or blends with GL_ONE or GL_SRC_ALPHA as its source factor.
enum class RgbGen {
    IdentityLighting,
    Identity,
    LightingDiffuse,
    Entity,
    OneMinusEntity,
    Vertex,
    ExactVertex,
    OneMinusVertex,
    Const,
    Wave,
};

// Skip: the colour source's own alpha stays (what identity becomes after identity or
// lightingDiffuse colours).
enum class AlphaGen {
    Identity,
    Skip,
    Const,
    Wave,
    Entity,
    OneMinusEntity,
    Vertex,
    OneMinusVertex,
    LightingSpecular,
    Portal,
};

enum class TcGen { Texture, Lightmap, Vector, Environment };

struct TcMod {
    enum class Kind { None, Turb, Scale, Scroll, Stretch, Transform, Rotate, EntityTranslate };
    Kind kind = Kind::None;
    Wave wave;
    std::array<float, 2> scale{};
    std::array<float, 2> scroll{};
    std::array<std::array<float, 2>, 2> matrix{}; // matrix[0] = (m00 m01), matrix[1] = (m10 m11)
    std::array<float, 2> translate{};
    float rotateSpeed = 0;
};

// Where a stage's picture comes from.
enum class StageImage { File, White, Lightmap, Video };

struct ShaderStage {
    StageImage source = StageImage::File;
    std::vector<std::string> images; // one for map and clampMap; animMap's frames (at most 8)
    float animationSpeed = 0;        // animMap's frames per second
    bool clamp = false;

    bool blend = false; // false: drawn opaque (GL_ONE GL_ZERO)
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor dstBlend = BlendFactor::Zero;
    bool depthWrite = true;
    bool depthEqual = false;
    AlphaTest alphaTest = AlphaTest::None;
    bool detail = false;

    RgbGen rgbGen = RgbGen::IdentityLighting;
    AlphaGen alphaGen = AlphaGen::Identity;
    std::array<std::uint8_t, 4> constant{0, 0, 0, 0}; // rgbGen const and alphaGen const, 0-255
    Wave rgbWave;
    Wave alphaWave;

    TcGen tcGen = TcGen::Texture;
    std::array<std::array<float, 3>, 2> tcGenVectors{};
    std::vector<TcMod> tcMods; // in the script's order, which is the order they apply in
};

// The renderer's sort keys (shader_t.sort); surfaces are drawn in rising order.
namespace shader_sort {
inline constexpr float kPortal = 1;
inline constexpr float kOpaque = 3;
inline constexpr float kDecal = 4;
inline constexpr float kSeeThrough = 5;
inline constexpr float kBanner = 6;
inline constexpr float kUnderwater = 8;
inline constexpr float kBlend0 = 9;
inline constexpr float kBlend1 = 10;
inline constexpr float kNearest = 16;
} // namespace shader_sort

enum class CullFace { Front, Back, None };

struct ShaderDefinition {
    std::string name;
    std::vector<ShaderStage> stages;
    CullFace cull = CullFace::Front;
    float sort = 0; // 0: not set; finish() works it out as the renderer does
    float portalRange = 256;
    bool nodraw = false; // surfaceparm nodraw: only the world's surfaces heed it, not a model's
    bool polygonOffset = false;
    // The renderer stopped reading the shader: it keeps the stages read before the error and marks
    // the shader as defaulted (a model's own shader name then draws the default shader instead).
    bool failed = false;
    std::string error;
    // What the script asks for that the renderer does and the preview does not (deformVertexes,
    // videoMap, fog, sky), each once.
    std::vector<std::string> notDrawn;

    // Ends the shader at stage i, as the renderer does when that stage's image cannot be found.
    void truncateAt(std::size_t i);
    // Works out the sort as FinishShader does and drops detail stages (r_detailTextures is on by
    // default, so they stay) and stages after the first without an image.
    void finish();
};

// The shader whose body (the text from its opening brace) starts at offset of text. A shader with
// no stages is failed, as the renderer ignores it.
ShaderDefinition parseShaderDefinition(std::string_view text, std::size_t offset, std::string name);

// The shader the renderer makes for an image that no script defines, on a model: one opaque stage
// lit by the entity's light.
ShaderDefinition implicitImageShader(const std::string& image);

// The renderer's default shader (tr.defaultShader): one opaque stage of its default image at full
// light, for a surface the .skin does not name.
ShaderDefinition engineDefaultShader();

} // namespace fl
