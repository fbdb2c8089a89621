#include "skins/ModelTemplate.h"

#include "base/Error.h"
#include "base/Platform.h"

namespace fl {

std::string field(const std::string& line, std::size_t first, std::size_t last)
{
    if (first > line.size())
        return {};
    const std::size_t count = last == std::string::npos ? std::string::npos : last - first + 1;
    return line.substr(first - 1, count);
}

void loadModelTemplateLines(WizardState& state, const std::vector<std::string>& lines,
                            const std::string& templatePath)
{
    std::size_t parts = 0;
    std::size_t images = 0;
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == ':')
            ++parts;
        else if (!line.empty() && line[0] == '#')
            ++images;
    }
    for (const auto& [count, kind] : {std::pair{parts, "part"}, std::pair{images, "image"}}) {
        if (count > kTableSize) {
            const std::string reason = std::string("it has more than 16 ") + kind + " lines";
            throw Error("Loading the model template", templatePath, reason,
                        "The model template " + templatePath + " has more than 16 " + kind + " lines.");
        }
    }

    for (std::size_t i = 0; i < kTableSize; ++i) {
        state.PartCode[i].clear();
        state.PartName[i].clear();
        state.ImageCode[i] = kFreeImageCode;
        state.ImageDesc[i].clear();
    }
    std::size_t part = 0;
    std::size_t image = 0;
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        if (line[0] == ':') {
            state.PartCode[part] = field(line, 2, 3);
            state.PartName[part] = field(line, 4);
            ++part;
        } else if (line[0] == '#') {
            state.ImageCode[image] = field(line, 2, 3);
            state.ImageDesc[image] = field(line, 4);
            ++image;
        }
    }
}

void LoadModelTemplate(WizardState& state)
{
    loadModelTemplateLines(state, readLines(state.ModelCfgPath), state.ModelCfgPath);
}

} // namespace fl
