/*
 * Scans a shader script for its definitions and records, for each one, what the preview needs to
 * judge it: its stages' images and traits, whether it is two-sided, whether it asks for more than
 * one plainly lit stage, and the reason the engine would refuse it. readShaderEffects and
 * findShaderEffects walk the names with GameTokens. For each name, sectionEnd skips the
 * brace-balanced body, while a copy of the tokens taken just after the name goes to
 * DefinitionReader, which reads the body as the engine does and may stop early. readDefinition
 * then keeps the whole braced text and where each image token lies in it, so rewrittenShader can
 * later swap one image for another under a new name. paintedImage, drawingDescription and
 * carriesEffects only read the finished records.
 */
#include "game/formats/ShaderEffects.h"

#include "base/Platform.h"
#include "game/formats/GameTokens.h"
#include "game/formats/Shader.h"

#include <algorithm>
#include <unordered_set>

namespace fl {

namespace {

// Case-insensitive prefix test: "q3map_sun" and "Q3MAP_sun" both start as "q3map", and a token
// shorter than the prefix never does.
bool startsAsGame(std::string_view token, std::string_view prefix)
{
    return token.size() >= prefix.size() && equalsIgnoringCase(token.substr(0, prefix.size()), prefix);
}

// Reads one definition from just after its name, as ParseShader does.
class DefinitionReader {
public:
    // The reader fills shader through a reference as it reads. tokens is taken by value, so
    // reading advances only this reader's copy.
    DefinitionReader(std::string_view script, GameTokens tokens, ShaderEffects& shader)
        : script_(script)
        , tokens_(tokens)
        , shader_(shader)
    {
    }

    // The offset of the opening brace, or npos when the definition does not start with one.
    std::size_t bodyStart() const { return bodyStart_; }

    // Each general keyword either marks a trait, clears plainSettings, or skips its arguments. An
    // unknown keyword, a missing brace or too many stages refuses the shader and returns at once,
    // and the stages read so far stay.
    void read()
    {
        const std::string open = tokens_.next();
        if (open != "{") {
            refuse("expecting '{', found '" + open + "' instead");
            return;
        }
        // position() is just past the brace token, so one back is the brace itself, where the kept
        // body starts.
        bodyStart_ = tokens_.position() - 1;
        bool sky = false;
        bool fog = false;
        while (true) {
            const std::string token = tokens_.next();
            // next() without false may cross lines, so an empty token means the script ran out
            // before the closing brace.
            if (token.empty()) {
                refuse("no concluding '}'");
                return;
            }
            if (token == "}")
                break;
            if (token == "{") {
                // The count is checked before the stage is added, so a refused shader never holds
                // more than kMaxEffectStages stages.
                if (shader_.stages.size() >= kMaxEffectStages) {
                    refuse("too many stages (the most is " + std::to_string(kMaxEffectStages) + ")");
                    return;
                }
                shader_.stages.emplace_back();
                if (!readStage(shader_.stages.back()))
                    return;
                continue;
            }
            if (startsAsGame(token, "qer") || startsAsGame(token, "q3map") || equalsIgnoringCase(token, "tesssize")) {
                restOfLine(); // the editor's and the map compiler's
            } else if (equalsIgnoringCase(token, "deformVertexes")) {
                shader_.plainSettings = false;
                restOfLine();
            } else if (equalsIgnoringCase(token, "clampTime") || equalsIgnoringCase(token, "light")) {
                // Each of these takes one argument on the line and changes nothing the preview
                // tracks.
                tokens_.next(false);
            } else if (equalsIgnoringCase(token, "surfaceParm")) {
                const std::string parm = tokens_.next(false);
                // fog only matters to the rule for stageless shaders at the end.
                fog = fog || equalsIgnoringCase(parm, "fog");
                if (equalsIgnoringCase(parm, "nodraw"))
                    shader_.plainSettings = false;
            } else if (equalsIgnoringCase(token, "nomipmaps") || equalsIgnoringCase(token, "nopicmip")) {
            } else if (equalsIgnoringCase(token, "polygonOffset") || equalsIgnoringCase(token, "entityMergable")
                       || equalsIgnoringCase(token, "portal")) {
                shader_.plainSettings = false;
            } else if (equalsIgnoringCase(token, "fogParms")) {
                // The colour must be in parentheses. Whatever follows it on the line is skipped.
                if (!vector(3)) {
                    refuse("a fogParms colour without its parentheses");
                    return;
                }
                restOfLine();
            } else if (equalsIgnoringCase(token, "skyparms")) {
                sky = true;
                shader_.plainSettings = false;
                for (int i = 0; i < 3; ++i)
                    tokens_.next(false);
            } else if (equalsIgnoringCase(token, "cull")) {
                const std::string face = tokens_.next(false);
                // none, twosided and disable draw both faces. back and its spellings count as not
                // plain. front, and any other value, leaves everything as it was.
                if (equalsIgnoringCase(face, "none") || equalsIgnoringCase(face, "twosided")
                    || equalsIgnoringCase(face, "disable"))
                    shader_.twoSided = true;
                else if (equalsIgnoringCase(face, "back") || equalsIgnoringCase(face, "backside")
                         || equalsIgnoringCase(face, "backsided"))
                    shader_.plainSettings = false;
            } else if (equalsIgnoringCase(token, "sort")) {
                shader_.plainSettings = false;
                tokens_.next(false);
            } else {
                refuse("unknown general shader parameter '" + token + "'");
                return;
            }
        }
        // end_ is set only on reaching the closing brace, so it stays npos for every early
        // refusal.
        end_ = tokens_.position();
        // A shader without stages is ignored unless it is a sky or fog.
        if (shader_.stages.empty() && !sky && !fog)
            refuse("it has no stages");
    }

    // Where the definition ends, just after its closing brace (npos when it was refused early).
    std::size_t end() const { return end_; }
    // Where each image token lies in the script: offset and length.
    const std::vector<std::pair<std::size_t, std::size_t>>& positions() const { return positions_; }

private:
    void refuse(std::string why)
    {
        // Only the first reason is kept, which is the one that stopped the reading.
        if (shader_.refusal.empty())
            shader_.refusal = std::move(why);
    }

    void restOfLine()
    {
        // next(false) returns empty at the end of the line, which ends the loop.
        while (!tokens_.next(false).empty()) {
        }
    }

    // ParseVector: "( a b c )" on the line; false at the first token out of place.
    bool vector(int count)
    {
        // Example: "( 1 1 1 )" passes with count 3. With "( 1 1 )", the ')' is read as the third
        // number, the next token is empty rather than ')', and the call returns false.
        if (tokens_.next(false) != "(")
            return false;
        for (int i = 0; i < count; ++i) {
            if (tokens_.next(false).empty())
                return false;
        }
        return tokens_.next(false) == ")";
    }

    // ParseWaveForm: a function and four numbers, as many as the line has.
    void waveForm()
    {
        // The loop stops at the first empty token, so a short line is not refused and the next
        // line's tokens are left alone.
        for (int i = 0; i < 5; ++i) {
            if (tokens_.next(false).empty())
                return;
        }
    }

    // An image token just read: kept with where it lies, for rewriting.
    void image(EffectStage& stage, const std::string& token)
    {
        // at is just past the token, and length starts as the unquoted size.
        std::size_t at = tokens_.position();
        std::size_t length = token.size();
        // Example: for map "x.tga", the token is 5 long, the quotes sit at at-1 and at-7, and the
        // recorded span becomes 7 characters starting at the opening quote.
        if (at >= length + 2 && script_[at - 1] == '"' && script_[at - length - 2] == '"')
            length += 2; // quoted
        // This guards the subtraction. The image is added to the stage either way.
        if (at >= length)
            positions_.emplace_back(at - length, length);
        stage.images.push_back(token);
    }

    // Returns false only after a refusal, which makes read stop too. lightingDiffuse tracks only
    // the latest rgbGen, since each rgbGen overwrites it.
    bool readStage(EffectStage& stage)
    {
        bool lightingDiffuse = false;
        while (true) {
            const std::string token = tokens_.next();
            if (token.empty()) {
                refuse("no matching '}' for a stage");
                return false;
            }
            if (token == "}")
                break;
            if (equalsIgnoringCase(token, "map") || equalsIgnoringCase(token, "clampmap")) {
                const std::string path = tokens_.next(false);
                if (path.empty()) {
                    refuse("a " + token + " without its image");
                    return false;
                }
                // $lightmap is not an image file, so it is neither listed nor rewritable, but it
                // does make the stage not plain.
                if (!equalsIgnoringCase(path, "$lightmap"))
                    image(stage, path);
                else
                    stage.plain = false;
            } else if (equalsIgnoringCase(token, "animMap")) {
                // The frequency is read and dropped, and every remaining token on the line is a
                // frame.
                if (tokens_.next(false).empty()) {
                    refuse("an animMap without its frequency");
                    return false;
                }
                stage.plain = false;
                for (std::string frame = tokens_.next(false); !frame.empty(); frame = tokens_.next(false))
                    image(stage, frame);
            } else if (equalsIgnoringCase(token, "videoMap")) {
                if (tokens_.next(false).empty()) {
                    refuse("a videoMap without its video");
                    return false;
                }
                stage.plain = false;
            } else if (equalsIgnoringCase(token, "alphaFunc") || equalsIgnoringCase(token, "depthfunc")) {
                const std::string value = tokens_.next(false);
                if (value.empty()) {
                    refuse("an " + token + " without its function");
                    return false;
                }
                // alphaFunc's values are never "lequal", so alphaFunc always clears plain.
                // depthfunc keeps plain only for lequal.
                stage.alphaTest = stage.alphaTest || equalsIgnoringCase(token, "alphaFunc");
                stage.plain = stage.plain && equalsIgnoringCase(value, "lequal");
            } else if (equalsIgnoringCase(token, "detail")) {
                stage.plain = false;
            } else if (equalsIgnoringCase(token, "depthwrite")) {
            } else if (equalsIgnoringCase(token, "blendfunc")) {
                readBlend(stage);
            } else if (equalsIgnoringCase(token, "rgbGen")) {
                const std::string gen = tokens_.next(false);
                if (equalsIgnoringCase(gen, "wave"))
                    waveForm();
                else if (equalsIgnoringCase(gen, "const"))
                    vector(3);
                // Assigned, not ORed: a later rgbGen of another kind undoes an earlier
                // lightingDiffuse.
                lightingDiffuse = equalsIgnoringCase(gen, "lightingDiffuse");
                // An rgbGen with no value on the line leaves plain as it was.
                if (!gen.empty() && !lightingDiffuse)
                    stage.plain = false;
            } else if (equalsIgnoringCase(token, "alphaGen")) {
                const std::string gen = tokens_.next(false);
                if (equalsIgnoringCase(gen, "wave"))
                    waveForm();
                else if (equalsIgnoringCase(gen, "const") || equalsIgnoringCase(gen, "portal"))
                    tokens_.next(false);
                stage.specular = stage.specular || equalsIgnoringCase(gen, "lightingSpecular");
                if (!gen.empty())
                    stage.plain = false;
            } else if (equalsIgnoringCase(token, "texgen") || equalsIgnoringCase(token, "tcGen")) {
                const std::string gen = tokens_.next(false);
                if (equalsIgnoringCase(gen, "vector")) {
                    vector(3);
                    vector(3);
                }
                // vector is grouped with environment: both mark the stage as not using the model's
                // own texture coordinates, which paintedImage relies on.
                if (equalsIgnoringCase(gen, "environment") || equalsIgnoringCase(gen, "vector")) {
                    stage.environment = true;
                    stage.plain = false;
                }
            } else if (equalsIgnoringCase(token, "tcMod")) {
                stage.plain = false;
                restOfLine();
            } else {
                refuse("unknown parameter '" + token + "'");
                return false;
            }
        }
        // Without rgbGen a stage is drawn at full brightness, not lit as the model is.
        if (!lightingDiffuse || stage.images.size() != 1)
            stage.plain = false;
        // Only a stage with exactly one image and lightingDiffuse as its last rgbGen reaches this
        // point still plain. For example, map x.tga followed by rgbGen lightingDiffuse stays
        // plain, while a second map line makes two images and clears it.
        return true;
    }

    void readBlend(EffectStage& stage)
    {
        // A blendFunc with no arguments, or a non-shorthand source with no destination, leaves the
        // stage unchanged.
        std::string source = tokens_.next(false);
        if (source.empty())
            return;
        std::string destination;
        // The three shorthands stand for their pairs of factors, and no second token is read for
        // them.
        if (equalsIgnoringCase(source, "add")) {
            source = "gl_one";
            destination = "gl_one";
        } else if (equalsIgnoringCase(source, "filter")) {
            source = "gl_dst_color";
            destination = "gl_zero";
        } else if (equalsIgnoringCase(source, "blend")) {
            source = "gl_src_alpha";
            destination = "gl_one_minus_src_alpha";
        } else {
            destination = tokens_.next(false);
            if (destination.empty())
                return;
        }
        // Unknown factor names are GL_ONE to the engine.
        const auto factor = [](const std::string& name, bool dst) {
            // gl_one is missing from this list and comes from the fallback. gl_src_alpha_saturate
            // is accepted only as a source, so as a destination it also becomes gl_one.
            static const char* const known[] = {"gl_zero",
                                                "gl_dst_color",
                                                "gl_one_minus_dst_color",
                                                "gl_src_alpha",
                                                "gl_one_minus_src_alpha",
                                                "gl_dst_alpha",
                                                "gl_one_minus_dst_alpha",
                                                "gl_src_alpha_saturate",
                                                "gl_src_color",
                                                "gl_one_minus_src_color"};
            for (const char* k : known) {
                if (equalsIgnoringCase(name, k) && !(dst && equalsIgnoringCase(name, "gl_src_alpha_saturate")))
                    return std::string(k);
            }
            return std::string("gl_one");
        };
        source = factor(source, false);
        destination = factor(destination, true);
        // Example: "blendFunc add" gives gl_one gl_one, which is not opaque, so the stage becomes
        // blended and additive. "gl_one gl_zero" is opaque and leaves the flags and plain as they
        // were.
        const bool opaque = source == "gl_one" && destination == "gl_zero";
        // The flags are ORed, so a later opaque blendFunc in the same stage does not clear them.
        stage.blended = stage.blended || !opaque;
        stage.additive = stage.additive || destination == "gl_one";
        if (!opaque)
            stage.plain = false;
    }

    std::string_view script_;
    GameTokens tokens_;
    ShaderEffects& shader_;
    std::size_t bodyStart_ = std::string_view::npos;
    std::size_t end_ = std::string_view::npos;
    std::vector<std::pair<std::size_t, std::size_t>> positions_;
};

// The offset just past the braces that open at tokens (just after a shader's name), or npos.
std::size_t sectionEnd(GameTokens& tokens)
{
    // Counts nested braces, so a stage's closing brace does not end the section.
    if (tokens.next() != "{")
        return std::string_view::npos;
    int depth = 1;
    while (depth > 0) {
        const std::string token = tokens.next();
        if (token.empty())
            return std::string_view::npos;
        if (token == "{")
            ++depth;
        else if (token == "}")
            --depth;
    }
    // This is the position just past the brace that brings depth back to zero.
    return tokens.position();
}

// Runs the reader on the token copy from just after the name, then cuts the body out of the
// script.
ShaderEffects readDefinition(std::string_view script, const std::string& name, const GameTokens& afterName,
                             std::size_t sectionEndAt)
{
    ShaderEffects shader;
    shader.name = name;
    DefinitionReader reader(script, afterName, shader);
    reader.read();
    // Without an opening brace there is no body to cut, only the name and the refusal.
    if (reader.bodyStart() == std::string_view::npos)
        return shader;
    // The text up to the braces' own end, where the engine's reading may have stopped earlier.
    const std::size_t end = std::max(reader.end() == std::string_view::npos ? std::size_t{0} : reader.end(),
                                     sectionEndAt == std::string_view::npos ? script.size() : sectionEndAt);
    // Example: if the reader refuses at an unknown keyword, its end is npos and the section's end
    // is used. If the braces never close, the body runs to the script's end.
    shader.body = std::string(script.substr(reader.bodyStart(), end - reader.bodyStart()));
    // Only image tokens inside the kept text are kept, with offsets made relative to the body,
    // which rewrittenShader indexes into.
    for (const auto& [at, length] : reader.positions()) {
        if (at >= reader.bodyStart() && at + length <= end)
            shader.imageTokens.emplace_back(at - reader.bodyStart(), length);
    }
    return shader;
}

// An image path as the engine compares them: '\' as '/', no leading separator, no extension.
std::string imageKey(std::string_view path)
{
    // Folding case first makes keys compare case-blind, before separators are unified.
    std::string key = foldCase(shaderLookupName(path));
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key.front() == '/')
        key.erase(0, 1);
    return key;
}

} // namespace

// Each definition is read from its own name. The shared tokens jump past the whole braced section
// through sectionEnd, so nested stages never look like names.
std::vector<ShaderEffects> readShaderEffects(std::string_view script)
{
    std::vector<ShaderEffects> definitions;
    std::unordered_set<std::string> seen;
    GameTokens tokens(script);
    while (true) {
        const std::string name = tokens.next();
        if (name.empty())
            break;
        const GameTokens afterName = tokens;
        const std::size_t end = sectionEnd(tokens);
        // A name already seen, compared case-folded, is skipped: the first definition in the
        // script wins, and the later one's text is still stepped over.
        if (seen.insert(foldCase(name)).second) {
            definitions.push_back(readDefinition(script, name, afterName, end));
        }
        // An unclosed section ran sectionEnd to the end of the script, so nothing more can be
        // read.
        if (end == std::string_view::npos)
            break;
    }
    return definitions;
}

// Reads only the first definition whose case-folded name equals the lookup form of name. Returns
// nullopt when the script has no such definition.
std::optional<ShaderEffects> findShaderEffects(std::string_view script, std::string_view name)
{
    const std::string wanted = foldCase(shaderLookupName(name));
    GameTokens tokens(script);
    while (true) {
        const std::string token = tokens.next();
        if (token.empty())
            return std::nullopt;
        const GameTokens afterName = tokens;
        const std::size_t end = sectionEnd(tokens);
        if (foldCase(token) == wanted)
            return readDefinition(script, token, afterName, end);
        if (end == std::string_view::npos)
            return std::nullopt;
    }
}

// These are images the engine makes itself, with no file to show or replace: the white image, the
// lightmap, and any name starting with '*'.
bool isBuiltinImage(std::string_view image)
{
    return equalsIgnoringCase(image, "$whiteimage") || equalsIgnoringCase(image, "$lightmap")
           || (!image.empty() && image[0] == '*');
}

// Prefers the first non-builtin image in a stage that uses its own texture coordinates, and falls
// back to environment-mapped stages. Returns empty when every image is builtin.
std::string paintedImage(const ShaderEffects& shader)
{
    const auto first = [&](bool ownCoordinates) -> std::string {
        for (const auto& stage : shader.stages) {
            if (ownCoordinates && stage.environment)
                continue;
            for (const auto& image : stage.images) {
                if (!isBuiltinImage(image))
                    return image;
            }
        }
        return {};
    };
    const std::string own = first(true);
    return own.empty() ? first(false) : own;
}

// Example: a blended first stage, an alpha-tested stage drawing the painted image, and cull none
// give "blended, alpha-tested and two-sided". An environment stage then adds ", with an
// environment map".
std::string drawingDescription(const ShaderEffects& shader)
{
    std::vector<std::string> words;
    const std::string painted = imageKey(paintedImage(shader));
    bool alphaTest = false;
    bool environment = false;
    bool shine = false;
    for (const auto& stage : shader.stages) {
        // A stage draws the painted image when any of its images or frames matches it by imageKey.
        const bool draws = std::any_of(stage.images.begin(), stage.images.end(),
                                       [&](const std::string& image) { return imageKey(image) == painted; });
        alphaTest = alphaTest || (draws && stage.alphaTest);
        environment = environment || stage.environment;
        // Shine comes from lightingSpecular alpha, or from an additive stage that neither uses an
        // environment map nor draws the painted image.
        shine = shine || stage.specular || (stage.additive && !stage.environment && !draws);
    }
    // The first stage is what the surface shows through: blended there, the model is see-through.
    if (!shader.stages.empty() && shader.stages.front().blended)
        words.push_back("blended");
    if (alphaTest)
        words.push_back("alpha-tested");
    if (shader.twoSided)
        words.push_back("two-sided");
    std::string text;
    // Example: with three words, i=1 gets ", " and i=2 gets " and ". With the extras and no words,
    // the text starts with "with ".
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    std::vector<std::string> extras;
    if (shine)
        extras.push_back("additive shine");
    if (environment)
        extras.push_back("an environment map");
    for (std::size_t i = 0; i < extras.size(); ++i)
        text += (i == 0 ? (text.empty() ? "with " : ", with ") : " and ") + extras[i];
    return text;
}

// True when a single plainly lit stage would lose something: two-sidedness, any non-plain general
// setting, a stage count other than one, or a non-plain stage.
bool carriesEffects(const ShaderEffects& shader)
{
    if (!shader.refusal.empty())
        return false; // the engine draws its default shader for it: nothing to carry
    if (shader.twoSided || !shader.plainSettings || shader.stages.size() != 1)
        return true;
    return !shader.stages.front().plain;
}

// Copies the body and replaces every image token whose key matches image's key with replacement,
// exactly as given. newName goes on its own line before the body.
std::string rewrittenShader(const ShaderEffects& shader, std::string_view newName, std::string_view image,
                            std::string_view replacement)
{
    const std::string key = imageKey(image);
    std::string body;
    std::size_t from = 0;
    // imageTokens are in script order, so from only moves forward and each slice is taken once.
    for (const auto& [at, length] : shader.imageTokens) {
        std::string_view token = std::string_view(shader.body).substr(at, length);
        // A quoted token is compared without its quotes, but the quotes are replaced along with
        // it.
        if (token.size() >= 2 && token.front() == '"')
            token = token.substr(1, token.size() - 2);
        if (imageKey(token) != key)
            continue;
        body += shader.body.substr(from, at - from);
        body += replacement;
        from = at + length;
    }
    body += shader.body.substr(from);
    return std::string(newName) + "\n" + body + "\n";
}

} // namespace fl
