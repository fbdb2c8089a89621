#include "finish/TryInGame.h"

#include "base/Platform.h"

namespace fl {

std::optional<PlayableGame> playableGameFor(const std::string& gameFolder, const Machine& machine)
{
    const std::string layout = gameFoldersFor(gameFolder, machine).game;
    for (const auto& known : knownGames()) {
        if (!layout.empty() && known.name != layout)
            continue;
        for (const auto& program : known.programs) {
            if (!findFile(joinPath(machine.root, program)).empty())
                return PlayableGame{known.name, joinPath(machine.root, program), known.gameFolderName, known.smallMap};
        }
    }
    return std::nullopt;
}

std::vector<std::string> tryInGameArguments(const PlayableGame& game, const std::string& scratchHome,
                                            const WizardState& state, bool withBot)
{
    const std::string wearing = state.ModelName + "/" + state.SkinName;
    std::vector<std::string> args{
        "+set", "fs_homepath", scratchHome,
        // A window, not the whole screen: the wizard stays reachable.
        "+set", "r_fullscreen", "0",
        "+set", "r_mode", "-1", "+set", "r_customwidth", "1024", "+set", "r_customheight", "768",
        "+set", "model", wearing, "+set", "headmodel", wearing,
        "+set", "team_model", wearing, "+set", "team_headmodel", wearing,
        "+set", "cg_thirdPerson", "1",
        // The skin's own files only: a pure server would ignore a PK3 it does not have.
        "+set", "sv_pure", "0",
        "+map", game.map,
    };
    if (withBot)
        args.insert(args.end(), {"+addbot", botName(state), "2"});
    return args;
}

std::string TryInGame(const PlayableGame& game, const std::string& pk3Path, const WizardState& state, bool withBot)
{
    const std::string home = makeTemporaryFolder("fennerlode-try-");
    const std::string folder = joinPath(home, game.gameFolderName);
    createFolder(folder);
    const std::string name = pk3Path.substr(pk3Path.find_last_of('/') + 1);
    copyFile(pk3Path, joinPath(folder, name));
    startProcess(game.program, tryInGameArguments(game, home, state, withBot), home);
    return home;
}

} // namespace fl
