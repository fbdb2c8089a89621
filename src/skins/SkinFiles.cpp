#include "skins/SkinFiles.h"

#include "app/Platform.h"
#include "skins/ModelTemplate.h"

namespace fl {

std::string skinFileName(const WizardState& state, int part)
{
    return state.PartName[part] + "_" + state.SkinName + ".skin";
}

std::vector<std::string> skinFileLines(const WizardState& state, int part,
                                       const std::vector<std::string>& templateLines)
{
    std::vector<std::string> out;
    for (const auto& line : templateLines) {
        if (line.size() < 3 || field(line, 1, 2) != state.PartCode[part])
            continue;
        const std::string selector = field(line, 3, 4);
        const std::string text = field(line, 5);
        if (selector == "--") {
            out.push_back(text);
            continue;
        }
        for (int m = 0; m < kTableSize && state.ImageCode[m] != kFreeImageCode; ++m) {
            if (state.ImageCode[m] == selector)
                out.push_back(text + state.ImageFile[m]);
        }
    }
    return out;
}

void WriteSkinFiles(const WizardState& state, const std::string& modelFolder)
{
    // The template is read once: every part takes its lines from the same text.
    const auto templateLines = readLines(state.ModelCfgPath);
    for (int k = 0; k < kTableSize && !state.PartCode[k].empty(); ++k)
        writeTextFile(joinPath(modelFolder, skinFileName(state, k)), skinFileLines(state, k, templateLines));
}

} // namespace fl
