// Any bytes as a default skin: the reader must neither crash nor read outside the bytes, and a
// template made from the skin must give .skin files that the game reads back with the same
// surfaces and tags, none of them without a path. (md3_fuzz covers the model reader.)
#include "base/Error.h"
#include "game/formats/Skin.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"
#include "skins/TemplateMaker.h"
#include "wizard/WizardState.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fl::ModelPart part{"head", "head_default.skin", false, fl::readSkinText(bytes), {}};
    std::vector<std::string> lines;
    try {
        lines = fl::makeTemplateLines("m", {part});
    } catch (const fl::Error&) {
        return 0;
    }
    fl::WizardState state;
    fl::loadModelTemplateLines(state, lines, "m.cfg");
    for (std::size_t m = 0; m < fl::kTableSize; ++m)
        state.ImageFile[m] = "i" + std::to_string(m) + ".tga";
    std::string skin;
    for (const auto& line : fl::skinFileLines(state, 0, lines))
        skin += line + "\r\n";

    std::vector<fl::SkinEntry> wanted;
    for (const auto& entry : part.entries) {
        if (entry.tag || !entry.shader.empty())
            wanted.push_back(entry);
    }
    const auto got = fl::readSkinText(skin);
    if (got.size() != wanted.size())
        __builtin_trap();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].surface != wanted[i].surface || got[i].tag != wanted[i].tag
            || (!got[i].tag && got[i].shader.empty()))
            __builtin_trap();
    }
    return 0;
}
