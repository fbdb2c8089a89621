#include "finish/Icon.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "check/Check.h"
#include "game/EngineRules.h"
#include "game/GameFileSystem.h"
#include "skins/Originals.h"

namespace fl {

namespace {

// A TGA's header and its image id: all of an icon that its size is read from.
constexpr std::size_t kTgaHeadBytes = 18 + 255;

} // namespace

void CopyIcon(const WizardState& state, const std::string& folder, const std::string& fileName)
{
    const std::string source = joinPath(folder, fileName);
    const std::string target = iconFileName(state.SkinName);
    // Source and target lie in the same folder, and the platform layer matches names ignoring
    // letter case: a source of the icon's name is the target itself.
    if (equalsIgnoringCase(findFile(source), target))
        return;
    copyFile(source, joinPath(modelFolder(state), target));
}

std::string iconFindingsText(const GameFileSystem* game, const std::string& gameError, const std::string& gamePath)
{
    if (!game)
        return "The icon cannot be checked: " + gameError;
    // The picture by the rules the game applies to an installed icon.
    const std::vector<Finding> findings = checkIconFile(*game, gamePath);
    std::string rules;
    for (const Finding& finding : findings)
        rules += (rules.empty() ? "" : "; ") + finding.rule + " \u2014 " + finding.fix;
    if (hasErrors(findings))
        return "Not a TGA the game reads: " + rules;
    std::string size;
    try {
        size = imageSizeAndType(game->readPrefix(gamePath, kTgaHeadBytes), gamePath);
    } catch (const Error& error) {
        size = error.reason();
    }
    return size + ", read by the game" + (rules.empty() ? std::string() : ", but " + rules);
}

std::string freePreviewIconName(const std::string& modelFolder, const std::string& skinName)
{
    std::string name = iconFileName(skinName);
    for (int n = 1; !findFolder(joinPath(modelFolder, name)).empty(); ++n)
        name = skinName + "_preview_icon" + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".tga";
    return name;
}

} // namespace fl
