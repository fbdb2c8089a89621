/*
 * Reads one shader body, from its opening brace at a given offset in a script's text, into a
 * ShaderDefinition that follows how the renderer reads it. parseShaderDefinition reads general
 * keywords itself, passes each braced stage to parseStage, and passes any other keyword to
 * skipGeneralKeyword. parseStage reads stage keywords, then fills in rgbGen, blend, depthWrite and
 * alphaGen from what the stage did or did not set. Features the preview cannot draw are listed
 * once in notDrawn and do not fail the shader, while an unknown keyword or a missing brace sets
 * failed and error and stops the read. finish() works out the sort from polygonOffset and the
 * stages' blending, and the two built-in shaders call it themselves.
 */
#include "game/formats/ShaderDefinition.h"

#include "base/Platform.h"
#include "game/formats/GameTokens.h"

#include <algorithm>
#include <cstdlib>

namespace fl {

namespace {

// A ninth stage fails the whole shader, a fifth tcMod in a stage is left out and noted, and
// animMap frames past the eighth are read but dropped.
constexpr std::size_t kMaxStages = 8;          // MAX_SHADER_STAGES
constexpr std::size_t kMaxTexMods = 4;         // TR_MAX_TEXMODS
constexpr std::size_t kMaxAnimationImages = 8; // MAX_IMAGE_ANIMATIONS

// Every keyword match goes through this comparison, so "MAP", "Map" and "map" are the same
// keyword.
bool is(std::string_view token, std::string_view keyword)
{
    return equalsIgnoringCase(token, keyword);
}

// For example "qer_editorimage" starts as "qer". The size test comes first, so a token shorter
// than prefix is false before any comparison.
bool startsAsGame(std::string_view token, std::string_view prefix)
{
    return token.size() >= prefix.size() && equalsIgnoringCase(token.substr(0, prefix.size()), prefix);
}

// atof: what a number does not parse gives 0.
float number(const std::string& token)
{
    // atof reads the longest number at the front, so "1.5x" gives 1.5.
    return static_cast<float>(std::atof(token.c_str()));
}

// Each caller uses next(false) to stay on the current line, so an empty token ends the loop at the
// line's end and the next keyword line is left unread.
void skipRestOfLine(GameTokens& tokens)
{
    while (!tokens.next(false).empty()) {
    }
}

// Notes what once only, so two videoMap stages still give a single "videoMap" entry.
void noteNotDrawn(ShaderDefinition& shader, const std::string& what)
{
    if (std::find(shader.notDrawn.begin(), shader.notDrawn.end(), what) == shader.notDrawn.end())
        shader.notDrawn.push_back(what);
}

// ( a b c ): false, with nothing read past the line, when the parentheses are not there.
bool parseVector(GameTokens& tokens, float* v, int count)
{
    // Values already read stay written when this fails: "( 1 0" sets v[0] and v[1] and then
    // returns false on the missing third.
    if (tokens.next(false) != "(")
        return false;
    for (int i = 0; i < count; ++i) {
        const std::string token = tokens.next(false);
        if (token.empty())
            return false;
        v[i] = number(token);
    }
    // A wrong closing token still leaves all count values in v, but the result is false.
    return tokens.next(false) == ")";
}

WaveFunc waveFunc(const std::string& name)
{
    if (is(name, "square"))
        return WaveFunc::Square;
    if (is(name, "triangle"))
        return WaveFunc::Triangle;
    if (is(name, "sawtooth"))
        return WaveFunc::Sawtooth;
    if (is(name, "inversesawtooth"))
        return WaveFunc::InverseSawtooth;
    if (is(name, "noise"))
        return WaveFunc::Noise;
    return WaveFunc::Sin; // also for a name it does not know
}

// func base amplitude phase frequency; a missing value leaves the rest as they were.
void parseWave(GameTokens& tokens, Wave& wave, bool withFunc = true)
{
    // "wave square 0.2" changes only func and base. The rest of the Wave keeps what it held
    // before.
    if (withFunc) {
        const std::string func = tokens.next(false);
        if (func.empty())
            return;
        wave.func = waveFunc(func);
    }
    // The numbers are read in this order: "sin 0.5 0.5 0 1" gives base 0.5, amplitude 0.5, phase 0
    // and frequency 1.
    float* values[] = {&wave.base, &wave.amplitude, &wave.phase, &wave.frequency};
    for (float* value : values) {
        const std::string token = tokens.next(false);
        if (token.empty())
            return;
        *value = number(token);
    }
}

// Source names differ from destination names: GL_DST_COLOR and GL_SRC_ALPHA_SATURATE appear only
// here, and GL_SRC_COLOR only in dstFactor.
BlendFactor srcFactor(const std::string& name)
{
    static const std::pair<const char*, BlendFactor> names[] = {
        {"GL_ONE", BlendFactor::One},
        {"GL_ZERO", BlendFactor::Zero},
        {"GL_DST_COLOR", BlendFactor::DstColor},
        {"GL_ONE_MINUS_DST_COLOR", BlendFactor::OneMinusDstColor},
        {"GL_SRC_ALPHA", BlendFactor::SrcAlpha},
        {"GL_ONE_MINUS_SRC_ALPHA", BlendFactor::OneMinusSrcAlpha},
        {"GL_DST_ALPHA", BlendFactor::DstAlpha},
        {"GL_ONE_MINUS_DST_ALPHA", BlendFactor::OneMinusDstAlpha},
        {"GL_SRC_ALPHA_SATURATE", BlendFactor::SrcAlphaSaturate},
    };
    for (const auto& [text, factor] : names)
        if (is(name, text))
            return factor;
    return BlendFactor::One; // the renderer substitutes GL_ONE
}

// A name missing from this table also gives One, so "GL_DST_COLOR" as a destination becomes One.
BlendFactor dstFactor(const std::string& name)
{
    static const std::pair<const char*, BlendFactor> names[] = {
        {"GL_ONE", BlendFactor::One},
        {"GL_ZERO", BlendFactor::Zero},
        {"GL_SRC_ALPHA", BlendFactor::SrcAlpha},
        {"GL_ONE_MINUS_SRC_ALPHA", BlendFactor::OneMinusSrcAlpha},
        {"GL_DST_ALPHA", BlendFactor::DstAlpha},
        {"GL_ONE_MINUS_DST_ALPHA", BlendFactor::OneMinusDstAlpha},
        {"GL_SRC_COLOR", BlendFactor::SrcColor},
        {"GL_ONE_MINUS_SRC_COLOR", BlendFactor::OneMinusSrcColor},
    };
    for (const auto& [text, factor] : names)
        if (is(name, text))
            return factor;
    return BlendFactor::One;
}

// tcMod reads the rest of its line; values it lacks stay zero, as in the renderer.
void parseTcMod(GameTokens& tokens, ShaderStage& stage, ShaderDefinition& shader)
{
    // The whole line is taken before anything is decided. A dropped tcMod's values therefore
    // cannot be read as stage keywords, which would fail the stage as unknown.
    std::vector<std::string> words;
    for (std::string token = tokens.next(false); !token.empty(); token = tokens.next(false))
        words.push_back(token);
    if (stage.tcMods.size() == kMaxTexMods) {
        // The renderer stops the level here (ERR_DROP); the preview only leaves it out.
        noteNotDrawn(shader, "more than 4 tcMods");
        return;
    }
    TcMod mod;
    // words[0] is the kind, so the values start at 1.
    std::size_t at = 1;
    // Each call takes the next word into out and moves on. The && chains below stop at the first
    // missing word, so "scroll 0.5" leaves mod.kind as it was constructed.
    const auto value = [&words, &at](float& out) {
        if (at >= words.size())
            return false;
        out = number(words[at++]);
        return true;
    };
    // A tcMod alone on its line gives an empty kind, which matches no branch.
    const std::string kind = words.empty() ? std::string() : words[0];
    if (is(kind, "turb")) {
        if (value(mod.wave.base) && value(mod.wave.amplitude) && value(mod.wave.phase) && value(mod.wave.frequency))
            mod.kind = TcMod::Kind::Turb;
    } else if (is(kind, "scale")) {
        if (value(mod.scale[0]) && value(mod.scale[1]))
            mod.kind = TcMod::Kind::Scale;
    } else if (is(kind, "scroll")) {
        if (value(mod.scroll[0]) && value(mod.scroll[1]))
            mod.kind = TcMod::Kind::Scroll;
    } else if (is(kind, "stretch")) {
        // stretch reads a function name before its four numbers, for example "stretch sin 0.9 0.1
        // 0 1".
        if (at < words.size()) {
            mod.wave.func = waveFunc(words[at++]);
            if (value(mod.wave.base) && value(mod.wave.amplitude) && value(mod.wave.phase) && value(mod.wave.frequency))
                mod.kind = TcMod::Kind::Stretch;
        }
    } else if (is(kind, "transform")) {
        // The words fill the 2x2 matrix row by row and then the two translations.
        if (value(mod.matrix[0][0]) && value(mod.matrix[0][1]) && value(mod.matrix[1][0]) && value(mod.matrix[1][1])
            && value(mod.translate[0]) && value(mod.translate[1]))
            mod.kind = TcMod::Kind::Transform;
    } else if (is(kind, "rotate")) {
        if (value(mod.rotateSpeed))
            mod.kind = TcMod::Kind::Rotate;
    } else if (is(kind, "entityTranslate")) {
        // entityTranslate takes no values, so any words after it are ignored.
        mod.kind = TcMod::Kind::EntityTranslate;
    }
    // A tcMod the renderer cannot read still takes its place, as one that ends the list there.
    stage.tcMods.push_back(mod);
}

// One stage, from just after its opening brace. False where the renderer gives up on the shader.
bool parseStage(GameTokens& tokens, ShaderStage& stage, ShaderDefinition& shader)
{
    // Records what the stage set explicitly, for the defaults worked out after the loop.
    // depthWriteExplicit keeps a blendFunc from turning depth writing off once depthWrite has
    // appeared.
    bool depthWriteExplicit = false;
    bool rgbGenSet = false;
    bool blendSet = false;
    while (true) {
        const std::string token = tokens.next(true);
        if (token.empty()) {
            shader.error = "no closing brace for a stage";
            return false;
        }
        // Only the first character is tested, so any token that begins with } ends the stage.
        if (token[0] == '}')
            break;
        if (is(token, "map") || is(token, "clampmap")) {
            const bool clamp = is(token, "clampmap");
            const std::string path = tokens.next(false);
            if (path.empty()) {
                shader.error = "no image after " + token;
                return false;
            }
            // A later map replaces an earlier map or animMap. $whiteimage and $lightmap leave
            // images empty and set source instead, but only for map: clampmap takes them as file
            // paths.
            stage.images.clear();
            stage.source = StageImage::File;
            if (!clamp && is(path, "$whiteimage"))
                stage.source = StageImage::White;
            else if (!clamp && is(path, "$lightmap"))
                stage.source = StageImage::Lightmap; // white on a model, which has no lightmap
            else
                stage.images.push_back(path);
            stage.clamp = clamp;
        } else if (is(token, "animMap")) {
            const std::string speed = tokens.next(false);
            if (speed.empty()) {
                shader.error = "no frequency after animMap";
                return false;
            }
            stage.animationSpeed = number(speed);
            stage.source = StageImage::File;
            stage.images.clear();
            // Frames are read to the end of the line, so frames past the limit are used up rather
            // than read as keywords.
            for (std::string frame = tokens.next(false); !frame.empty(); frame = tokens.next(false))
                if (stage.images.size() < kMaxAnimationImages)
                    stage.images.push_back(frame);
        } else if (is(token, "videoMap")) {
            if (tokens.next(false).empty()) {
                shader.error = "no video after videoMap";
                return false;
            }
            stage.source = StageImage::Video;
            noteNotDrawn(shader, "videoMap");
        } else if (is(token, "alphaFunc")) {
            const std::string func = tokens.next(false);
            if (func.empty()) {
                shader.error = "no function after alphaFunc";
                return false;
            }
            // An unknown function gives None, which cancels a test set by an earlier alphaFunc.
            stage.alphaTest = is(func, "GT0")     ? AlphaTest::Gt0
                              : is(func, "LT128") ? AlphaTest::Lt128
                              : is(func, "GE128") ? AlphaTest::Ge128
                                                  : AlphaTest::None;
        } else if (is(token, "depthfunc")) {
            const std::string func = tokens.next(false);
            if (func.empty()) {
                shader.error = "no function after depthFunc";
                return false;
            }
            // A value other than lequal or equal keeps what the stage had.
            if (is(func, "lequal"))
                stage.depthEqual = false;
            else if (is(func, "equal"))
                stage.depthEqual = true;
        } else if (is(token, "detail")) {
            stage.detail = true;
        } else if (is(token, "blendfunc")) {
            const std::string first = tokens.next(false);
            // A bare "blendfunc" is ignored whole: blendSet stays false and depthWrite is left
            // alone.
            if (first.empty())
                continue;
            if (is(first, "add")) {
                stage.srcBlend = BlendFactor::One;
                stage.dstBlend = BlendFactor::One;
            } else if (is(first, "filter")) {
                stage.srcBlend = BlendFactor::DstColor;
                stage.dstBlend = BlendFactor::Zero;
            } else if (is(first, "blend")) {
                stage.srcBlend = BlendFactor::SrcAlpha;
                stage.dstBlend = BlendFactor::OneMinusSrcAlpha;
            } else {
                stage.srcBlend = srcFactor(first);
                const std::string second = tokens.next(false);
                // "blendFunc GL_ONE" with no second word changes srcBlend but skips blendSet and
                // the depthWrite change.
                if (second.empty())
                    continue;
                stage.dstBlend = dstFactor(second);
            }
            blendSet = true;
            // depthWrite ends true in either order: before blendFunc it is protected here, and
            // after blendFunc it sets the value again.
            if (!depthWriteExplicit)
                stage.depthWrite = false;
        } else if (is(token, "rgbGen")) {
            const std::string gen = tokens.next(false);
            if (gen.empty())
                continue;
            rgbGenSet = true;
            if (is(gen, "wave")) {
                parseWave(tokens, stage.rgbWave);
                stage.rgbGen = RgbGen::Wave;
            } else if (is(gen, "const")) {
                float colour[3] = {0, 0, 0};
                parseVector(tokens, colour, 3);
                for (int i = 0; i < 3; ++i)
                    stage.constant[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 * colour[i]);
                stage.rgbGen = RgbGen::Const;
            } else if (is(gen, "identity")) {
                stage.rgbGen = RgbGen::Identity;
            } else if (is(gen, "identityLighting")) {
                stage.rgbGen = RgbGen::IdentityLighting;
            } else if (is(gen, "entity")) {
                stage.rgbGen = RgbGen::Entity;
            } else if (is(gen, "oneMinusEntity")) {
                stage.rgbGen = RgbGen::OneMinusEntity;
            } else if (is(gen, "vertex")) {
                stage.rgbGen = RgbGen::Vertex;
                // This happens only while alphaGen is still Identity, so an earlier alphaGen is
                // kept and a later one replaces this.
                if (stage.alphaGen == AlphaGen::Identity)
                    stage.alphaGen = AlphaGen::Vertex;
            } else if (is(gen, "exactVertex")) {
                stage.rgbGen = RgbGen::ExactVertex;
            } else if (is(gen, "lightingDiffuse")) {
                stage.rgbGen = RgbGen::LightingDiffuse;
            } else if (is(gen, "oneMinusVertex")) {
                stage.rgbGen = RgbGen::OneMinusVertex;
            } else {
                rgbGenSet = false; // the renderer warns and keeps what it had
            }
        } else if (is(token, "alphaGen")) {
            const std::string gen = tokens.next(false);
            if (gen.empty())
                continue;
            if (is(gen, "wave")) {
                parseWave(tokens, stage.alphaWave);
                stage.alphaGen = AlphaGen::Wave;
            } else if (is(gen, "const")) {
                // "alphaGen const 0.5" gives 127. A missing number reads as atof of an empty
                // string, which is 0.
                stage.constant[3] = static_cast<std::uint8_t>(255 * number(tokens.next(false)));
                stage.alphaGen = AlphaGen::Const;
            } else if (is(gen, "identity")) {
                stage.alphaGen = AlphaGen::Identity;
            } else if (is(gen, "entity")) {
                stage.alphaGen = AlphaGen::Entity;
            } else if (is(gen, "oneMinusEntity")) {
                stage.alphaGen = AlphaGen::OneMinusEntity;
            } else if (is(gen, "vertex")) {
                stage.alphaGen = AlphaGen::Vertex;
            } else if (is(gen, "lightingSpecular")) {
                stage.alphaGen = AlphaGen::LightingSpecular;
            } else if (is(gen, "oneMinusVertex")) {
                stage.alphaGen = AlphaGen::OneMinusVertex;
            } else if (is(gen, "portal")) {
                stage.alphaGen = AlphaGen::Portal;
                const std::string range = tokens.next(false);
                // The range is kept on the shader, not the stage, and is 256 when no number
                // follows.
                shader.portalRange = range.empty() ? 256.0f : number(range);
            }
        } else if (is(token, "texgen") || is(token, "tcGen")) {
            const std::string gen = tokens.next(false);
            if (gen.empty())
                continue;
            if (is(gen, "environment")) {
                stage.tcGen = TcGen::Environment;
            } else if (is(gen, "lightmap")) {
                stage.tcGen = TcGen::Lightmap;
            } else if (is(gen, "texture") || is(gen, "base")) {
                stage.tcGen = TcGen::Texture;
            } else if (is(gen, "vector")) {
                // Both vectors are read but their results are not checked: tcGen becomes Vector
                // even when the parentheses are missing.
                parseVector(tokens, stage.tcGenVectors[0].data(), 3);
                parseVector(tokens, stage.tcGenVectors[1].data(), 3);
                stage.tcGen = TcGen::Vector;
            }
        } else if (is(token, "tcMod")) {
            parseTcMod(tokens, stage, shader);
        } else if (is(token, "depthwrite")) {
            stage.depthWrite = true;
            depthWriteExplicit = true;
        } else {
            // The caller keeps this partial stage only when it already has an image or a non-file
            // source.
            shader.error = "unknown stage keyword " + token;
            return false;
        }
    }
    // Without rgbGen: full light, unless the stage multiplies with what is drawn already.
    if (!rgbGenSet) {
        // For example, "blendFunc filter" (DstColor) gives Identity, while "blendFunc add" (One)
        // or no blendFunc at all gives IdentityLighting.
        const bool lit = !blendSet || stage.srcBlend == BlendFactor::One || stage.srcBlend == BlendFactor::SrcAlpha;
        stage.rgbGen = lit ? RgbGen::IdentityLighting : RgbGen::Identity;
    }
    stage.blend = blendSet;
    // GL_ONE GL_ZERO is no blending at all, and writes depth.
    if (blendSet && stage.srcBlend == BlendFactor::One && stage.dstBlend == BlendFactor::Zero) {
        // An explicit "GL_ONE GL_ZERO" turned depthWrite off above. Here it is turned back on, and
        // the stage counts as unblended in finish().
        stage.blend = false;
        stage.depthWrite = true;
    }
    // An alphaGen still at Identity becomes Skip when the colour comes from Identity or
    // LightingDiffuse.
    if (stage.alphaGen == AlphaGen::Identity
        && (stage.rgbGen == RgbGen::Identity || stage.rgbGen == RgbGen::LightingDiffuse))
        stage.alphaGen = AlphaGen::Skip;
    return true;
}

// The general keywords the renderer reads and the preview has no use for, each with how much of
// the line it takes.
bool skipGeneralKeyword(const std::string& token, GameTokens& tokens, ShaderDefinition& shader)
{
    // The whole rest of the line is skipped, so "qer_editorimage", "q3map_*" and "tessSize" lines
    // can carry any values.
    if (startsAsGame(token, "qer") || startsAsGame(token, "q3map") || is(token, "tesssize")) {
        skipRestOfLine(tokens);
        return true;
    }
    // surfaceParm takes one word, and only nodraw is kept.
    if (is(token, "surfaceParm")) {
        if (is(tokens.next(false), "nodraw"))
            shader.nodraw = true;
        return true;
    }
    if (is(token, "deformVertexes")) {
        const std::string kind = tokens.next(false);
        noteNotDrawn(shader, "deformVertexes " + kind);
        skipRestOfLine(tokens);
        return true;
    }
    if (is(token, "nomipmaps") || is(token, "nopicmip") || is(token, "entityMergable")) {
        return true;
    }
    if (is(token, "polygonOffset")) {
        shader.polygonOffset = true;
        return true;
    }
    // Each of these takes exactly one value.
    if (is(token, "clampTime") || is(token, "light")) {
        tokens.next(false);
        return true;
    }
    if (is(token, "portal")) {
        // A later sort keyword replaces this, and finish() keeps any sort that is not 0.
        shader.sort = shader_sort::kPortal;
        return true;
    }
    if (is(token, "skyparms")) {
        noteNotDrawn(shader, "skyParms");
        // skyParms takes three words.
        for (int i = 0; i < 3; ++i)
            tokens.next(false);
        return true;
    }
    if (is(token, "fogParms")) {
        float colour[3];
        // Without "( r g b )" the result is false, so parseShaderDefinition fails the shader as
        // having an unknown keyword.
        if (!parseVector(tokens, colour, 3))
            return false;
        noteNotDrawn(shader, "fogParms");
        skipRestOfLine(tokens);
        return true;
    }
    // False tells the caller the keyword is unknown, and the shader then fails.
    return false;
}

float sortValue(const std::string& token)
{
    // "additive" maps to kBlend1, and "sky" has the fixed value 2.
    static const std::pair<const char*, float> names[] = {
        {"portal", shader_sort::kPortal},         {"sky", 2},
        {"opaque", shader_sort::kOpaque},         {"decal", shader_sort::kDecal},
        {"seeThrough", shader_sort::kSeeThrough}, {"banner", shader_sort::kBanner},
        {"additive", shader_sort::kBlend1},       {"nearest", shader_sort::kNearest},
        {"underwater", shader_sort::kUnderwater},
    };
    for (const auto& [name, value] : names)
        if (is(token, name))
            return value;
    // Other words are read as numbers: "sort 6" gives 6, and an unlisted name gives 0, which
    // finish() treats as no sort.
    return number(token);
}

} // namespace

// Keeps the first i stages, and an i at or past the count changes nothing.
void ShaderDefinition::truncateAt(std::size_t i)
{
    if (i < stages.size())
        stages.resize(i);
}

void ShaderDefinition::finish()
{
    // Runs before the blending check, so polygonOffset wins over it, but only when no sort or
    // portal keyword set a value.
    if (polygonOffset && sort == 0)
        sort = shader_sort::kDecal;
    // Because the first stage must blend, the loop sets sort on its first pass from stage 0 alone.
    // "blendFunc add" gives kBlend0, and a blend with depthWrite gives kSeeThrough.
    const bool firstBlends = !stages.empty() && stages[0].blend;
    for (const ShaderStage& stage : stages) {
        if (stage.blend && firstBlends && sort == 0)
            sort = stage.depthWrite ? shader_sort::kSeeThrough : shader_sort::kBlend0;
    }
    // Any sort still unset, for example a first stage that does not blend, becomes opaque.
    if (sort == 0)
        sort = shader_sort::kOpaque;
}

ShaderDefinition parseShaderDefinition(std::string_view text, std::size_t offset, std::string name)
{
    ShaderDefinition shader;
    shader.name = std::move(name);
    // offset is where the body's opening brace is, as ShaderIndex::findSource gives it.
    GameTokens tokens(text, offset);
    // next(true) may cross lines, so the brace can follow the name on a later line.
    if (tokens.next(true) != "{") {
        shader.failed = true;
        shader.error = "no opening brace";
        return shader;
    }
    while (true) {
        const std::string token = tokens.next(true);
        if (token.empty()) {
            shader.failed = true;
            shader.error = "no closing brace";
            break;
        }
        if (token[0] == '}')
            break;
        if (token[0] == '{') {
            // The first eight stages are kept and the ninth fails the shader.
            if (shader.stages.size() >= kMaxStages) {
                shader.failed = true;
                shader.error = "more than 8 stages";
                break;
            }
            ShaderStage stage;
            const bool read = parseStage(tokens, stage, shader);
            // A stage the renderer gave up in still draws when it had found its image already.
            if (read || !stage.images.empty() || stage.source != StageImage::File)
                shader.stages.push_back(std::move(stage));
            // One failed stage ends the whole shader, and the stages before it remain.
            if (!read) {
                shader.failed = true;
                break;
            }
            continue;
        }
        if (is(token, "cull")) {
            const std::string face = tokens.next(false);
            // Any other face, or a missing one, leaves cull as it was.
            if (is(face, "none") || is(face, "twosided") || is(face, "disable"))
                shader.cull = CullFace::None;
            else if (is(face, "back") || is(face, "backside") || is(face, "backsided"))
                shader.cull = CullFace::Back;
            continue;
        }
        if (is(token, "sort")) {
            const std::string value = tokens.next(false);
            if (!value.empty())
                shader.sort = sortValue(value);
            continue;
        }
        if (skipGeneralKeyword(token, tokens, shader))
            continue;
        shader.failed = true;
        shader.error = "unknown keyword " + token;
        break;
    }
    // A body that read without error but has no stages also fails.
    if (!shader.failed && shader.stages.empty()) {
        shader.failed = true;
        shader.error = "no stages";
    }
    return shader;
}

// The shader the game uses when no script defines a name: a single lit stage showing that image,
// with no blending.
ShaderDefinition implicitImageShader(const std::string& image)
{
    ShaderDefinition shader;
    shader.name = image;
    ShaderStage stage;
    stage.images.push_back(image);
    stage.rgbGen = RgbGen::LightingDiffuse;
    stage.alphaGen = AlphaGen::Identity;
    shader.stages.push_back(stage);
    shader.finish();
    return shader;
}

// The fallback shader: one stage showing the engine's "*default" image, with every other stage
// setting left at its default.
ShaderDefinition engineDefaultShader()
{
    ShaderDefinition shader;
    shader.name = "<default>";
    ShaderStage stage;
    stage.images.push_back("*default");
    shader.stages.push_back(stage);
    shader.finish();
    return shader;
}

} // namespace fl
