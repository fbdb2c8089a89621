#include "game/formats/Shader.h"

#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/GameTokens.h"

#include <unordered_set>

namespace fl {

namespace {

// Skips tokens until the braces opened so far (depth) are closed; false when the text ends first.
bool skipBracedSection(GameTokens& tokens, int depth)
{
    do {
        const std::string token = tokens.next();
        if (token == "{")
            ++depth;
        else if (token == "}")
            --depth;
    } while (depth != 0 && !tokens.ended());
    return depth == 0;
}

// The game checks each script's outline first: a name, an opening brace, a matching closing one.
bool wellFormed(std::string_view text)
{
    GameTokens tokens(text);
    while (true) {
        const std::string name = tokens.next();
        if (name.empty())
            return true;
        if (tokens.next() != "{")
            return false;
        if (!skipBracedSection(tokens, 1))
            return false;
    }
}

// The first image of the shader body that starts at tokens (just after the shader's name).
std::optional<std::string> firstStageImage(GameTokens& tokens)
{
    if (tokens.next() != "{")
        return std::nullopt;
    while (true) {
        std::string token = tokens.next();
        if (token.empty() || token == "}")
            return std::nullopt;
        if (token != "{")
            continue; // a setting of the shader itself
        // A stage: its first image, unless it draws the lightmap or plain white.
        std::optional<std::string> image;
        while (true) {
            token = tokens.next();
            if (token.empty())
                return std::nullopt;
            if (token == "}")
                break;
            const bool map = equalsIgnoringCase(token, "map") || equalsIgnoringCase(token, "clampmap");
            const bool animMap = equalsIgnoringCase(token, "animMap");
            if ((!map && !animMap) || image)
                continue;
            if (animMap)
                tokens.next(false); // the frequency
            const std::string path = tokens.next(false);
            if (!path.empty() && !equalsIgnoringCase(path, "$lightmap") && !equalsIgnoringCase(path, "$whiteimage"))
                image = path;
        }
        if (image)
            return image;
    }
}

} // namespace

std::string shaderLookupName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || slash < dot))
        name = name.substr(0, dot);
    return std::string(name.substr(0, kMaxGamePath));
}

ShaderIndex::ShaderIndex(const std::vector<ShaderScript>& scripts)
{
    for (const auto& script : scripts)
        add(script.path, script.text);
}

ShaderIndex::ParsedScript ShaderIndex::parse(std::string_view text)
{
    ParsedScript parsed;
    if (!wellFormed(text))
        return parsed;
    parsed.wellFormed = true;
    std::unordered_set<std::string> seen;
    GameTokens tokens(text);
    while (true) {
        const std::string name = tokens.next();
        if (name.empty())
            break;
        GameTokens body = tokens; // just after the name
        skipBracedSection(tokens, 0);
        // The game looks shaders up by names of at most 63 characters: a longer one is never found.
        if (name.size() > kMaxGamePath)
            continue;
        std::string key = foldCase(name);
        if (!seen.insert(key).second)
            continue; // within one script the first definition wins
        const std::size_t offset = body.position();
        std::optional<std::string> image = firstStageImage(body);
        parsed.shaders.push_back({std::move(key), std::move(image), offset});
    }
    return parsed;
}

void ShaderIndex::add(const std::string& path, ParsedScript parsed)
{
    if (!parsed.wellFormed) {
        ignored_.insert(ignored_.begin(), path); // named last first, as the game joins them
        return;
    }
    if (bytesHeld_ >= kMaxShaderIndexBytes) {
        skip(path, "the shader index is full");
        return;
    }
    const std::size_t script = scriptPaths_.size();
    scriptPaths_.push_back(path);
    bytesHeld_ += sizeof(std::string) + path.size();
    for (auto& shader : parsed.shaders) {
        const auto known = definitions_.find(shader.key);
        const std::size_t imageBytes = shader.image ? shader.image->size() : 0;
        Definition definition{script, std::move(shader.image), shader.offset};
        if (known != definitions_.end()) {
            known->second = std::move(definition);
            continue;
        }
        // A map node, its name and its image.
        bytesHeld_ += 96 + shader.key.size() + imageBytes;
        definitions_.emplace(std::move(shader.key), std::move(definition));
        if (bytesHeld_ >= kMaxShaderIndexBytes) {
            skipped_.push_back(path + ": the shader index is full; the script's later shaders are left out");
            return;
        }
    }
}

void ShaderIndex::skip(const std::string& path, const std::string& reason)
{
    skipped_.push_back(path + ": " + reason);
}

const ShaderIndex::Definition* ShaderIndex::find(std::string_view name) const
{
    const auto found = definitions_.find(foldCase(shaderLookupName(name)));
    return found == definitions_.end() ? nullptr : &found->second;
}

bool ShaderIndex::defines(std::string_view name) const
{
    return find(name) != nullptr;
}

std::optional<std::string> ShaderIndex::scriptOf(std::string_view name) const
{
    const Definition* definition = find(name);
    if (!definition)
        return std::nullopt;
    return scriptPaths_[definition->script];
}

std::optional<ShaderImage> ShaderIndex::findImage(std::string_view name) const
{
    const Definition* definition = find(name);
    if (!definition || !definition->image)
        return std::nullopt;
    return ShaderImage{scriptPaths_[definition->script], *definition->image};
}

std::optional<ShaderIndex::Source> ShaderIndex::findSource(std::string_view name) const
{
    const Definition* definition = find(name);
    if (!definition)
        return std::nullopt;
    return Source{scriptPaths_[definition->script], definition->offset};
}

} // namespace fl
