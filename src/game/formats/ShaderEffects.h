#pragma once

// One shader's definition in a scripts/*.shader file, read as the renderer's ParseShader and
// ParseStage read it: its stages, the images they draw, how they draw them, and whether the
// engine refuses the definition (it then draws the surface with its default shader).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The engine's most stages in one shader (MAX_SHADER_STAGES).
inline constexpr std::size_t kMaxEffectStages = 8;

struct EffectStage {
    // map, clampMap and animMap images as written, built-in ones ($whiteimage, *white) included;
    // $lightmap is left out.
    std::vector<std::string> images;
    bool environment = false; // texture coordinates from the view (tcGen environment or vector)
    bool blended = false;     // a blendFunc other than the opaque "gl_one gl_zero"
    bool additive = false;    // adds to what is drawn (add, gl_one gl_one, gl_src_alpha gl_one)
    bool alphaTest = false;   // alphaFunc
    bool specular = false;    // alphaGen lightingSpecular
    // Draws nothing but one image, lit as the engine lights an image named without a shader.
    bool plain = true;
};

struct ShaderEffects {
    std::string name; // as the script spells it
    std::vector<EffectStage> stages;
    bool twoSided = false; // cull none, twosided or disable
    // No shader-wide setting that changes how the model is drawn (editor and map compiler
    // settings, surfaceparm and mipmapping aside).
    bool plainSettings = true;
    // Why the engine refuses the definition, in its words; empty when it is read.
    std::string refusal;

    // The definition's text from its opening brace to its closing one, and where each image
    // token lies in it (offset, length), for rewriting.
    std::string body;
    std::vector<std::pair<std::size_t, std::size_t>> imageTokens;
};

// Every definition of a script, in its order; within one script the first of a name counts, as
// in the game. A script whose braces do not match gives what was read before the fault.
std::vector<ShaderEffects> readShaderEffects(std::string_view script);

// The definition the game finds for name in script: name without its extension, letter case
// ignored. Nothing when the script does not define it.
std::optional<ShaderEffects> findShaderEffects(std::string_view script, std::string_view name);

// An image the renderer makes itself ($whiteimage, *white, *default...), never a file.
bool isBuiltinImage(std::string_view image);

// The picture an author paints for the shader: the image of its first stage drawn with the
// model's own texture coordinates, else its first image that is a file. Empty when it has none.
std::string paintedImage(const ShaderEffects& shader);

// How the shader draws on the model, in a few words ("blended and two-sided", "alpha-tested",
// "with an environment map", "with additive shine"); empty when it draws its image plainly.
std::string drawingDescription(const ShaderEffects& shader);

// Whether an image put in the shader's place, named by a .skin line without a shader of its own,
// would be drawn otherwise than the shader draws: the engine's own shader for a bare image is one
// opaque, one-sided stage lit by the light on the model (rgbGen lightingDiffuse), and anything
// beyond that (more stages, blending, alpha test, two sides, shine, animation) is lost.
bool carriesEffects(const ShaderEffects& shader);

// The definition as the text of a shader named newName, with every stage image that names image
// (letter case and extension ignored) replaced by replacement.
std::string rewrittenShader(const ShaderEffects& shader, std::string_view newName, std::string_view image,
                            std::string_view replacement);

} // namespace fl
