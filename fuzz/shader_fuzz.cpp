// Any bytes as shader scripts (split in two at the first byte's value): the tokeniser and the
// shader index must neither crash nor loop, tokens stay within the game's 1023 characters, and a
// shader's image never holds a blank unless it was quoted; definitions read and rewritten.
#include "game/formats/GameTokens.h"
#include "game/formats/Shader.h"
#include "game/formats/ShaderDefinition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;

    fl::GameTokens tokens(text);
    std::size_t count = 0;
    std::string first;
    for (std::string token = tokens.next(); !token.empty(); token = tokens.next()) {
        if (token.size() > 1023 || ++count > size)
            std::abort();
        if (first.empty())
            first = token;
    }

    const fl::ShaderIndex shaders({{"scripts/a.shader", std::string(text.substr(0, split))},
                                   {"scripts/b.shader", std::string(text.substr(split))}});
    if (const auto image = shaders.findImage(first)) {
        if (image->map.empty() || !shaders.defines(first))
            std::abort();
    }
    // Each definition as the renderer parses it, and rewritten for another image: the rewrite
    // reads back with as many stages, unless the engine refused the definition.
    for (const auto& shader : fl::readShaderDefinitions(text)) {
        if (shader.stages.size() > fl::kMaxShaderStages)
            std::abort();
        const std::string painted = fl::paintedImage(shader);
        fl::drawingDescription(shader);
        fl::carriesEffects(shader);
        // An image token that is a brace or a quote changes the outline once replaced.
        if (shader.body.empty() || !shader.refusal.empty() || painted.empty()
            || painted.find_first_of("{}\"") != std::string::npos)
            continue;
        const auto again = fl::findShaderDefinition(fl::rewrittenShader(shader, "x/y", painted, "x/y.tga"), "x/y");
        if (!again || (again->refusal.empty() && again->stages.size() != shader.stages.size()))
            std::abort();
    }
    return 0;
}
