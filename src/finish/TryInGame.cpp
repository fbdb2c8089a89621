/*
 * Finds an installed client for the skin's game, builds its command line and starts it in a
 * throwaway home folder. playableGameFor picks the program. tryInGame first asks tryInGameRefusal
 * whether the names can travel on the command line, then makes the scratch home, puts the PK3 in
 * its game folder and launches the client with tryInGameArguments. commandLineBreak is the one
 * test used for the names and for the scratch path.
 */
#include "finish/TryInGame.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "wizard/WizardNames.h"

namespace fl {

std::optional<PlayableGame> playableGameFor(const std::string& gameFolder, const Machine& machine)
{
    // An empty layout lets every known game match; otherwise only the known game of that name is
    // tried.
    const std::string layout = gameFoldersFor(gameFolder, machine).game;
    for (const auto& known : knownGames()) {
        if (!layout.empty() && known.name != layout)
            continue;
        for (const auto& program : known.programs) {
            // Programs are tried in their listed order, and the first one findFile reports under
            // the machine root ends the whole search.
            if (!findFile(joinPath(machine.root, program)).empty())
                return PlayableGame{known.name, joinPath(machine.root, program), known.gameFolderName, known.smallMap};
        }
    }
    return std::nullopt;
}

std::vector<std::string> tryInGameArguments(const PlayableGame& game, const std::string& scratchHome,
                                            const WizardState& state, bool withBot)
{
    // One "model/skin" value goes to the plain and team model and head settings alike, so team and
    // non-team play show the same skin.
    const std::string wearing = state.ModelName + "/" + state.SkinName;
    std::vector<std::string> args{
        "+set",
        "fs_homepath",
        scratchHome,
        // A window, not the whole screen: the wizard stays reachable.
        "+set",
        "r_fullscreen",
        "0",
        "+set",
        "r_mode",
        "-1",
        "+set",
        "r_customwidth",
        "1024",
        "+set",
        "r_customheight",
        "768",
        "+set",
        "model",
        wearing,
        "+set",
        "headmodel",
        wearing,
        "+set",
        "team_model",
        wearing,
        "+set",
        "team_headmodel",
        wearing,
        "+set",
        "cg_thirdPerson",
        "1",
        // The skin's own files only: a pure server would ignore a PK3 it does not have.
        "+set",
        "sv_pure",
        "0",
        "+map",
        game.map,
    };
    if (withBot)
        args.insert(args.end(), {"+addbot", botName(state), "2"});
    return args;
}

namespace {

// What in text the client's command line would split at, as a phrase; empty when nothing.
std::string commandLineBreak(std::string_view text)
{
    // Characters are checked left to right and the first offending one names the reason: for "a
    // b+c" the blank is reported, not the '+'.
    for (const char c : text) {
        if (c == '+')
            return "a '+', which the game's command line reads as the start of a new command";
        if (c == '"')
            return "a '\"', which ends the quotes the game's command line puts around it";
        if (c == ';')
            return "a ';', which ends a command in the game's console";
        if (c == ' ' || c == '\t')
            return "a blank, which splits it on the game's command line";
        // The c >= 0 test matters where char is signed: bytes 0x80 and above are then negative, so
        // they are not taken as control characters.
        if ((c >= 0 && c < ' ') || c == 0x7f)
            return "a control character, which the game's command line splits at";
    }
    return {};
}

// The name as it can be shown in a message: control characters as '?'.
std::string shown(std::string text)
{
    for (char& c : text) {
        // This is the same control-character test as commandLineBreak's, so a byte above 0x7f
        // passes through unchanged.
        if ((c >= 0 && c < ' ') || c == 0x7f)
            c = '?';
    }
    return text;
}

} // namespace

std::string tryInGameRefusal(const WizardState& state)
{
    std::string what;
    // The model name is checked first, and the skin name only when the model name passes, so at
    // most one reason is given.
    if (const std::string model = commandLineBreak(state.ModelName); !model.empty())
        what = "The model's folder name \"" + shown(state.ModelName) + "\" holds " + model;
    else if (const std::string skin = commandLineBreak(state.SkinName); !skin.empty())
        what = "The skin name \"" + shown(state.SkinName) + "\" holds " + skin;
    else
        return {};
    return what + ", so the wizard does not start the game with it. Start the game yourself to try the skin.";
}

std::string tryInGame(const PlayableGame& game, const std::string& pk3Path, const WizardState& state, bool withBot)
{
    // Refusing before the scratch folder exists leaves nothing to clean up.
    if (const std::string refusal = tryInGameRefusal(state); !refusal.empty())
        throw Error("Starting the game", game.program, refusal);
    ScratchFolder home(kTryScratchPrefix);
    // The scratch path also goes on the command line as fs_homepath, so it must pass the same test
    // as the names.
    if (const std::string why = commandLineBreak(home.path()); !why.empty())
        throw Error("Starting the game", home.path(),
                    "the temporary folder's path holds " + why + ": set TMPDIR to a plain folder");
    const std::string folder = joinPath(home.path(), game.gameFolderName);
    createFolder(folder);
    // This keeps the text after the last '/': "out/foo.pk3" gives "foo.pk3". With no '/', npos + 1
    // wraps to 0 and the whole path is kept.
    const std::string name = pk3Path.substr(pk3Path.find_last_of('/') + 1);
    linkOrCopyFile(pk3Path, joinPath(folder, name));
    home.startProcess(game.program, tryInGameArguments(game, home.path(), state, withBot));
    // Returns at once; the client may still be running in this folder.
    return home.path();
}

} // namespace fl
