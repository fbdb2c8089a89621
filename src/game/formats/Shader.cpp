#include "game/formats/Shader.h"

#include "game/formats/GameTokens.h"

namespace fl {

namespace {

constexpr std::size_t kMaxQPath = 64;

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
            const bool map = equalsAsGame(token, "map") || equalsAsGame(token, "clampmap");
            const bool animMap = equalsAsGame(token, "animMap");
            if ((!map && !animMap) || image)
                continue;
            if (animMap)
                tokens.next(false); // the frequency
            const std::string path = tokens.next(false);
            if (!path.empty() && !equalsAsGame(path, "$lightmap") && !equalsAsGame(path, "$whiteimage"))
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
    return std::string(name.substr(0, kMaxQPath - 1));
}

std::optional<ShaderImage> findShaderImage(const std::vector<ShaderScript>& scripts, std::string_view name)
{
    const std::string wanted = shaderLookupName(name);
    // The game joins the scripts last first and takes the first definition in the joined text.
    for (auto script = scripts.rbegin(); script != scripts.rend(); ++script) {
        if (!wellFormed(script->text))
            continue;
        GameTokens tokens(script->text);
        while (true) {
            const std::string token = tokens.next();
            if (token.empty())
                break;
            if (equalsAsGame(token, wanted)) {
                if (auto image = firstStageImage(tokens))
                    return ShaderImage{script->path, *image};
                return std::nullopt;
            }
            skipBracedSection(tokens, 0);
        }
    }
    return std::nullopt;
}

} // namespace fl
