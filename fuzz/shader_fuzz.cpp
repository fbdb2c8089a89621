// Any bytes as shader scripts (split in two at the first byte's value): the tokeniser and the
// shader index must neither crash nor loop, tokens stay within the game's 1023 characters, and a
// shader's image never holds a blank unless it was quoted. The shader found is read stage by
// stage as the renderer reads it, within the renderer's limits, and its stages evaluated; every
// definition is also read for its effects and rewritten.
#include "game/formats/GameTokens.h"
#include "game/ShaderEval.h"
#include "game/formats/Shader.h"
#include "game/formats/ShaderDefinition.h"
#include "game/formats/ShaderEffects.h"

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
    if (const auto source = shaders.findSource(first)) {
        const std::string script(source->scriptPath == "scripts/a.shader" ? text.substr(0, split) : text.substr(split));
        auto shader = fl::parseShaderDefinition(script, source->offset, first);
        shader.finish();
        if (shader.stages.size() > 8)
            std::abort();
        // One vertex through every stage.
        const float vertex[8] = {1, 2, 3, 0, 0, 1, 0.25f, 0.5f};
        fl::ShadeInputs inputs;
        inputs.time = 1.5;
        for (const auto& stage : shader.stages) {
            if (stage.tcMods.size() > 4 || stage.images.size() > 8)
                std::abort();
            std::uint8_t rgba[4];
            float st[2];
            fl::stageColours(stage, {vertex, 1, 8}, inputs, rgba);
            fl::stageTexCoords(stage, {vertex, 1, 8}, inputs, st);
            (void)fl::animationFrame(stage, inputs.time);
        }
    }
    // Each definition as the renderer parses it, and rewritten for another image: the rewrite
    // reads back with as many stages, unless the engine refused the definition.
    for (const auto& shader : fl::readShaderEffects(text)) {
        if (shader.stages.size() > fl::kMaxEffectStages)
            std::abort();
        const std::string painted = fl::paintedImage(shader);
        fl::drawingDescription(shader);
        fl::carriesEffects(shader);
        // An image token that is a brace or a quote changes the outline once replaced.
        if (shader.body.empty() || !shader.refusal.empty() || painted.empty()
            || painted.find_first_of("{}\"") != std::string::npos)
            continue;
        const auto again = fl::findShaderEffects(fl::rewrittenShader(shader, "x/y", painted, "x/y.tga"), "x/y");
        if (!again || (again->refusal.empty() && again->stages.size() != shader.stages.size()))
            std::abort();
    }
    return 0;
}
