/*
 * Checks a template end to end with the wizard's own code. The template is loaded into a
 * WizardState, every image slot gets a made-up .tga, and the .skin files the wizard writes into
 * the model folder are read back. Their entries are compared with the model's default skins or,
 * when there are none, with entries built from its three .md3 files, where "md3:" plus the part
 * name stands for a textured surface. Each difference becomes one line of text, so an empty list
 * means the template passed.
 */
#include "templates/TemplateCheck.h"

#include "base/Platform.h"
#include "game/formats/Md3.h"
#include "game/formats/Skin.h"
#include "skins/ModelTemplate.h"
#include "skins/SkinFiles.h"
#include "wizard/WizardState.h"

#include <algorithm>
#include <map>

namespace fl::test {

namespace {

const std::string kSkin = "fltest";

// The model's default skins by part, read as the game reads them; the .md3 files without them.
std::map<std::string, std::vector<SkinEntry>> defaultSkins(const std::string& folder)
{
    std::map<std::string, std::vector<SkinEntry>> parts;
    const std::string suffix = "_default.skin";
    for (const auto& file : listFolder(folder, false)) {
        // The name must be longer than the suffix, so a file called only "_default.skin" gives no
        // part. The part name is case-folded, so "Upper_Default.skin" gives "upper".
        if (file.size() > suffix.size() && equalsIgnoringCase(file.substr(file.size() - suffix.size()), suffix))
            parts[foldCase(file.substr(0, file.size() - suffix.size()))] =
                readSkinText(readBytes(joinPath(folder, file)));
    }
    // If any default skin exists it wins, and the .md3 files are read only when there is none.
    if (!parts.empty())
        return parts;
    for (const std::string part : {"head", "upper", "lower"}) {
        const std::string path = joinPath(folder, part + ".md3");
        const Md3Model model = readMd3(readBytes(path), path);
        auto& entries = parts[part];
        // Surfaces a .skin file cannot name.
        for (const auto& surface : model.surfaces) {
            // Unnamed surfaces and surfaces whose names contain "tag_" are left out; the "md3:"
            // shader marks the rest as textured for the check below.
            if (!surface.name.empty() && surface.name.find("tag_") == std::string::npos)
                entries.push_back({surface.name, "md3:" + part, false});
        }
        for (int t = 0; t < model.tagCount; ++t) {
            const std::string& tag = model.tags[static_cast<std::size_t>(t)].name;
            // Only tags with "tag_" in their names are kept, and they carry no shader.
            if (tag.find("tag_") != std::string::npos)
                entries.push_back({tag, {}, true});
        }
    }
    return parts;
}

} // namespace

std::vector<std::string> checkTemplate(const std::string& modelFolder, const std::string& model,
                                       const std::string& templatePath)
{
    std::vector<std::string> problems;
    WizardState state;
    state.ModelCfgPath = templatePath;
    state.SkinName = kSkin;
    LoadModelTemplate(state);
    // Each of the kTableSize image slots gets its own name (fltest0.tga, fltest1.tga and so on),
    // so a written path shows which slot it came from.
    for (std::size_t m = 0; m < kTableSize; ++m)
        state.ImageFile[m] = kSkin + std::to_string(m) + ".tga";
    WriteSkinFiles(state, modelFolder);

    const auto expected = defaultSkins(modelFolder);
    std::vector<std::string> templateParts;
    for (const std::size_t k : partsUpToFirstFree(state))
        templateParts.push_back(state.PartName[k]);
    std::vector<std::string> expectedParts;
    for (const auto& [part, entries] : expected)
        expectedParts.push_back(part);
    // The map already keeps the expected parts sorted; the template's parts are sorted too, so
    // equal sets compare equal.
    std::sort(templateParts.begin(), templateParts.end());
    if (templateParts != expectedParts)
        problems.push_back(model + ": the template's parts differ from the default skins");

    const std::string folder = "models/players/" + model + "/";
    std::map<std::string, std::string> imageOfTexture;
    std::map<std::string, std::string> textureOfImage;
    for (const auto& [part, wanted] : expected) {
        const std::string file = part + "_" + kSkin + ".skin";
        const std::string bytes = readBytes(joinPath(modelFolder, file));
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
            problems.push_back(model + "/" + file + ": not ASCII");
        const auto written = readSkinText(bytes);
        std::vector<SkinEntry> named;
        // Only tags and surfaces that have a shader are expected in the written file, in the
        // default skin's order.
        for (const auto& entry : wanted) {
            // A surface without a path wears the default shader, as a surface the skin leaves out.
            if (entry.tag || !entry.shader.empty())
                named.push_back(entry);
        }
        if (written.size() != named.size()) {
            problems.push_back(model + "/" + file + ": " + std::to_string(written.size())
                               + " entries, the default skin has " + std::to_string(named.size()));
            // When the counts differ the entries cannot be paired, so this part is not checked
            // further.
            continue;
        }
        for (std::size_t i = 0; i < named.size(); ++i) {
            const SkinEntry& want = named[i];
            const SkinEntry& got = written[i];
            const std::string where = model + "/" + file + " entry " + std::to_string(i + 1) + ": ";
            if (!equalsIgnoringCase(got.surface, want.surface) || got.tag != want.tag) {
                problems.push_back(where + got.surface + " where the default skin has " + want.surface);
                continue;
            }
            if (want.tag)
                continue;
            if (got.shader.empty())
                problems.push_back(where + "no path");
            // A shader with a slash or an "md3:" mark is a texture and must become an image; any
            // other shader, such as "null", must be copied unchanged.
            const bool textured = want.shader.find('/') != std::string::npos || want.shader.rfind("md3:", 0) == 0;
            if (!textured) {
                if (got.shader != want.shader)
                    problems.push_back(where + got.shader + " where the default skin has " + want.shader);
                continue;
            }
            // The path must start with the model's folder plus "fltest", with no slash after the
            // folder: "models/players/walker/fltest2.tga" passes, but a path into a subfolder
            // fails.
            if (got.shader.rfind(folder + kSkin, 0) != 0 || got.shader.find('/', folder.size()) != std::string::npos) {
                problems.push_back(where + got.shader + " is no image in " + folder);
                continue;
            }
            // One image per texture, the same texture wearing the same image everywhere.
            std::string texture = foldCase(want.shader);
            // Letter case and extension are dropped, so "models/players/grism/Face.JPG" and
            // "models/players/grism/face.tga" are one texture; a path without a dot is kept whole.
            texture = texture.substr(0, std::min(texture.rfind('.'), texture.size()));
            // emplace keeps a pair that already exists, so a texture seen before with another
            // image, or an image seen before with another texture, shows up as a mismatch.
            const auto [image, newTexture] = imageOfTexture.emplace(texture, got.shader);
            const auto [owner, newImage] = textureOfImage.emplace(got.shader, texture);
            if (image->second != got.shader || owner->second != texture)
                problems.push_back(where + got.shader + " does not belong to " + want.shader);
        }
    }
    return problems;
}

} // namespace fl::test
