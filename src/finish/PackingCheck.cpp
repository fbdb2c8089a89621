/*
 * Runs the skin checker on a finished skin before it is packed, and sorts what it finds into
 * errors and summary lines. modelHasMeshes looks in the model folder for any body part's .md3.
 * When an archive is chosen, checkFinishedSkin builds a copy of the game's file system that leaves
 * out loose files and puts the packed files first; if that copy lacks the model's meshes, it
 * checks over the plain game view instead. Any fl::Error from building the view or checking
 * becomes a warning, so a check that cannot run never blocks packing.
 */
#include "finish/PackingCheck.h"

#include "base/Error.h"
#include "game/EngineRules.h"
#include "game/GameFileSystem.h"
#include "wizard/WizardNames.h"

namespace fl {

bool modelHasMeshes(const GameFileSystem& game, const std::string& model)
{
    // The loop stops at the first part found, so a single mesh among the body parts is enough for
    // true.
    for (const BodyPart part : kBodyParts) {
        if (game.exists(playerModelPath(model) + "/" + bodyPartName(part) + ".md3"))
            return true;
    }
    return false;
}

PackingCheck checkFinishedSkin(const GameFileSystem* game, const std::string& gameError, const WizardState& state,
                               const PackedSkin& skin)
{
    PackingCheck result;
    if (!game) {
        result.warnings.push_back("The skin could not be checked: " + gameError);
        return result;
    }
    std::vector<Finding> findings;
    try {
        std::optional<GameFileSystem> packed;
        if (skin.archive) {
            packed.emplace(*game);
            // Dropping loose files shows what a player without the author's folder sees. For a
            // skin PK3, the installed PK3 of that name is also left out, so it cannot stand in for
            // the files about to go into it.
            packed->leaveOutLooseFiles();
            std::string archive = "the chosen PK3";
            if (*skin.archive != ArchiveMode::ChosenPk3) {
                archive = archivePath(state, ArchiveMode::SkinPk3);
                packed->leaveOutPk3Named(pk3FileName(state.SkinName));
            }
            packed->addFilesFirst(
                archive, state.Baseq3Path,
                packedGamePaths(state, skin.withBot, skin.withReadme, skin.withTeams, skin.withShaders));
            // A model the author has only as loose files disappears along with them, so the packed
            // view is dropped and the full game view is used.
            if (!modelHasMeshes(*packed, state.ModelName))
                packed.reset();
        }
        const GameFileSystem& checked = packed ? *packed : *game;
        // Without the model's own files there is nothing to check the skin against, and nothing
        // to mend by going back.
        if (!modelHasMeshes(checked, state.ModelName)) {
            result.warnings.push_back("The skin was not checked: the game has no model files (.md3) for "
                                      + state.ModelName + ".");
            return result;
        }
        // The bot made now is the skin's; without one the checker finds the skin's own, if any.
        findings = checkSkin(checked, state.ModelName, state.SkinName, skin.withBot ? botName(state) : std::string());
    } catch (const Error& error) {
        result.warnings.push_back(std::string("The skin could not be checked: ") + error.what());
        return result;
    }
    // Only Error findings stay as Findings, to send the user back. Every other severity becomes a
    // formatted summary line.
    for (Finding& finding : findings) {
        if (finding.severity == Severity::Error)
            result.errors.push_back(std::move(finding));
        else
            result.warnings.push_back(findingLine(finding));
    }
    return result;
}

} // namespace fl
