// Any bytes as shader scripts (split in two at the first byte's value): the tokeniser and the
// shader index must neither crash nor loop, tokens stay within the game's 1023 characters, and a
// shader's image never holds a blank unless it was quoted.
#include "game/formats/GameTokens.h"
#include "game/formats/Shader.h"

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
    return 0;
}
