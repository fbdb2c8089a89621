// Any bytes as a model template: the line reader, the loader and the skin file generator must
// neither crash nor write past the tables, and a template that loads names its .skin files
// inside the model folder.
#include "base/Error.h"
#include "base/Platform.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto lines = fl::splitLines(text);
        fl::WizardState state;
        fl::loadModelTemplateLines(state, lines, "fuzz.cfg");
        for (std::size_t i = 0; i < fl::kTableSize; ++i)
            state.ImageFile[i] = "image" + std::to_string(i) + ".tga";
        for (const std::size_t k : fl::partsUpToFirstFree(state)) {
            fl::skinFileLines(state, k, lines);
            const std::string& name = state.PartName[k];
            if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos
                || name.find("..") != std::string::npos)
                std::abort();
        }
    } catch (const fl::Error&) {
        // Refusing a template is a fine answer.
    }
    return 0;
}
