/*
 * Builds and writes the skin's own shader script so that images replacing a shader-drawn original
 * keep its effects. For each image entry in use, skinShaders asks findOriginal for the original
 * and skips it unless that original is a shader that carries effects. It then emits
 * rewrittenShader's stages under the name the image's .skin value makes the engine look up, plus
 * team copies when asked, and notes images that share a name. WriteSkinShaders then puts the
 * finished lines at skinShaderPath, never over an existing file.
 */
#include "skins/SkinShaders.h"

#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/ShaderEffects.h"
#include "game/formats/Skin.h"
#include "skins/ModelTemplate.h"
#include "skins/Originals.h"
#include "wizard/WizardNames.h"

#include <algorithm>

namespace fl {

namespace {

// The path the .skin files give image entry m: the value of the first template line that wears it.
std::string skinValueOf(const WizardState& state, const std::vector<std::string>& templateLines, std::size_t m)
{
    for (const auto& line : templateLines) {
        // Part lines (':'), image lines ('#') and lines too short to hold a code are passed over.
        // Only the first line wearing code m that yields a non-tag entry with a path counts.
        if (line.size() < 5 || line[0] == ':' || line[0] == '#' || field(line, 3, 4) != state.ImageCode[m])
            continue;
        // The line's text plus the file name is parsed as one skin line. For example,
        // "u_torso,models/players/m/" plus "fx.tga" gives the path "models/players/m/fx.tga".
        const auto entries = readSkinText(field(line, 5) + state.ImageFile[m]);
        if (!entries.empty() && !entries[0].tag && !entries[0].shader.empty())
            return entries[0].shader;
    }
    return {};
}

// Splits on line feeds and drops one trailing carriage return per line. "a\r\nb\n" gives {"a",
// "b"}: a final line feed adds no empty line, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::string skinShaderPath(const WizardState& state)
{
    return joinPath(joinPath(state.Baseq3Path, kShaderFolder), skinShaderFileName(state.SkinName));
}

SkinShaders skinShaders(const WizardState& state, const std::vector<std::string>& templateLines,
                        const GameFileSystem& game, const ShaderIndex& shaders, bool withTeams)
{
    SkinShaders result;
    // Shaders found in this script came from an earlier run, so they are rewritten rather than
    // treated as the model's own.
    const std::string ownScript = foldCase(std::string(kShaderFolder) + "/" + skinShaderFileName(state.SkinName));
    // The shader names written so far, with the original each one follows.
    std::vector<std::pair<std::string, std::string>> written;
    for (const std::size_t m : imagesUpToFirstFree(state)) {
        if (state.ImageFile[m].empty())
            continue;
        const OriginalImage original = findOriginal(state, templateLines, m, game, &shaders);
        // A plain image, or a shader without effects, draws the same without a script entry.
        if (!original.shader || !carriesEffects(*original.shader))
            continue;
        const std::string value = skinValueOf(state, templateLines, m);
        // Without a template line wearing it, no .skin path names the image, so no lookup name
        // exists.
        if (value.empty())
            continue;
        const std::string name = shaderLookupName(value);
        const std::string originalName = gameFileName(shaderLookupName(original.texture));
        // The game's own shader of that name (the author picked a file the model draws through
        // one) already draws it.
        if (const auto defined = shaders.findImage(value); defined && foldCase(defined->scriptPath) != ownScript)
            continue;
        const auto same = std::find_if(written.begin(), written.end(),
                                       [&](const auto& w) { return foldCase(w.first) == foldCase(name); });
        // Two entries with the same chosen file share one lookup name. The first written keeps its
        // original's stages, and a note is added only when the two originals differ.
        if (same != written.end()) {
            if (foldCase(same->second) != foldCase(original.texture))
                result.notes.push_back(state.ImageFile[m] + " takes the place of both "
                                       + gameFileName(shaderLookupName(same->second)) + " and " + originalName
                                       + ", which the model draws differently: it keeps the effects of "
                                       + gameFileName(shaderLookupName(same->second)) + " only (give " + originalName
                                       + " an image of its own to keep its effects)");
            continue;
        }
        written.emplace_back(name, original.texture);
        const auto add = [&](const std::string& file, const std::string& path) {
            // A blank line separates each shader from the one before it.
            if (!result.lines.empty())
                result.lines.emplace_back();
            result.lines.push_back("// " + file + " drawn as the model draws " + originalName);
            for (auto& line : linesOf(rewrittenShader(*original.shader, shaderLookupName(path), original.image, path)))
                result.lines.push_back(std::move(line));
        };
        add(state.ImageFile[m], value);
        // The team versions sit beside the image: the same folder in the .skin line.
        for (const Team team : withTeams ? std::vector<Team>(kTeams.begin(), kTeams.end()) : std::vector<Team>{}) {
            const std::string file = teamImageFileName(state.ImageFile[m], team);
            const std::string folder =
                value.substr(0, value.size() - std::min(value.size(), state.ImageFile[m].size()));
            if (std::none_of(written.begin(), written.end(), [&](const auto& w) {
                    return foldCase(w.first) == foldCase(shaderLookupName(folder + file));
                })) {
                written.emplace_back(shaderLookupName(folder + file), original.texture);
                add(file, folder + file);
            }
        }
        const std::string how = drawingDescription(*original.shader);
        result.images.push_back(state.ImageFile[m] + " (as " + originalName + (how.empty() ? "" : ": " + how) + ")");
    }
    return result;
}

ShaderScriptOutcome WriteSkinShaders(const WizardState& state, const SkinShaders& shaders)
{
    if (shaders.lines.empty())
        return ShaderScriptOutcome::None;
    const std::string folder = joinPath(state.Baseq3Path, kShaderFolder);
    // The scripts folder is created only when something is to be written.
    if (findFolder(folder).empty())
        createFolder(folder);
    const std::string path = skinShaderPath(state);
    // An existing script is never overwritten: identical CRLF text counts as Written, and anything
    // else as Kept.
    const std::string stored = findFile(path);
    if (!stored.empty()) {
        std::string text;
        for (const auto& line : shaders.lines)
            text += line + "\r\n";
        return readBytes(joinPath(folder, stored)) == text ? ShaderScriptOutcome::Written : ShaderScriptOutcome::Kept;
    }
    std::string text;
    for (const auto& line : shaders.lines)
        text += line + "\r\n";
    writeNewFile(path, text);
    return ShaderScriptOutcome::Written;
}

} // namespace fl
