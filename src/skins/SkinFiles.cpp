/*
 * Turns template lines into each part's .skin file. WriteSkinFiles reads the template once and
 * writes, for each part entry up to the first free one, the lines skinFileLines picks for it. A
 * line belongs to a part when its code field matches the part's code. "--" lines are copied as
 * they stand, and image lines get the chosen image file appended.
 */
#include "skins/SkinFiles.h"

#include "base/Platform.h"
#include "game/EngineRules.h"
#include "skins/ModelTemplate.h"

namespace fl {

std::vector<std::string> skinFileLines(const WizardState& state, std::size_t part,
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
        // An image code held by two image entries gives two lines; a code that no entry in use
        // holds gives none.
        for (const std::size_t m : imagesUpToFirstFree(state)) {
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
    for (const std::size_t k : partsUpToFirstFree(state))
        writeTextFile(joinPath(modelFolder, skinFileName(state.PartName[k], state.SkinName)),
                      skinFileLines(state, k, templateLines));
}

} // namespace fl
