#include "skins/ModelTemplate.h"

#include "base/Error.h"
#include "base/Platform.h"

namespace fl {

namespace {

// A part name becomes the start of a file name in the model folder: it must not lead anywhere
// else, nor carry bytes that no file name should hold.
bool plainNamePart(const std::string& name)
{
    if (name.find("..") != std::string::npos)
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

// The name as a message can show it: control characters as "?".
std::string printable(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
    return text;
}

[[noreturn]] void refuse(const std::string& templatePath, const std::string& reason)
{
    throw Error("Loading the model template", templatePath, reason,
                "The model template " + templatePath + " " + reason + ".");
}

} // namespace

std::string field(const std::string& line, std::size_t first, std::size_t last)
{
    if (first > line.size())
        return {};
    const std::size_t count = last == std::string::npos ? std::string::npos : last - first + 1;
    return line.substr(first - 1, count);
}

void loadModelTemplateLines(WizardState& state, const std::vector<std::string>& lines, const std::string& templatePath)
{
    std::size_t parts = 0;
    std::size_t images = 0;
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == ':') {
            ++parts;
            const std::string name = field(line, 4);
            if (!plainNamePart(name))
                refuse(templatePath, "has a part name that is not a plain file name: \"" + printable(name) + "\"");
        } else if (!line.empty() && line[0] == '#') {
            ++images;
        }
    }
    for (const auto& [count, kind] : {std::pair{parts, "part"}, std::pair{images, "image"}}) {
        if (count > kTableSize)
            refuse(templatePath, std::string("has more than 16 ") + kind + " lines");
    }
    // Without a part there is no .skin file to write: the skin would silently not exist.
    if (parts == 0)
        refuse(templatePath, "has no part lines (lines starting with \":\")");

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
