/*
 * Runs the whole templates program. It parses the options and one or two folders, opens the game's
 * file system, lists its player models and makes a template for each one, printing one line per
 * model. Wrong use returns 2 before anything is read. A game that cannot be opened or that has no
 * player models returns 1. After that, only a model whose template failed makes the status 1.
 */
#include "fennerlode-templates/RunTemplates.h"

#include "base/Error.h"
#include "game/GameFileSystem.h"
#include "skins/TemplateMaker.h"

#include <optional>
#include <ostream>

namespace fl {

namespace {

const char* const kUsage = "usage: fennerlode-templates [--force] GAME_FOLDER [CFG_FOLDER]\n";

const char* const kHelp =
    "Makes a model template (cfgfiles/<model>.cfg) for every player model of a game, from the\n"
    "model's default skins, or without them from the surfaces of its .md3 files. Models are read\n"
    "as the game reads them: loose files and PK3 archives.\n"
    "\n"
    "  GAME_FOLDER  the game folder, such as ~/.openarena/baseoa or /usr/share/games/openarena/baseoa.\n"
    "               For a known installation (OpenArena or ioquake3 on Debian) the user's own game\n"
    "               folder and the installation's folder are both read, as the game reads them.\n"
    "  CFG_FOLDER   where the templates go. Default: the cfgfiles folder of the installed wizard's\n"
    "               per-user start directory (~/.local/share/fennerlode/cfgfiles) when the program\n"
    "               is installed, else ./cfgfiles of the current folder.\n"
    "  --force      replace every existing template, also one a person wrote or changed.\n"
    "               Without it a template a person wrote or changed is always kept, and one this\n"
    "               program made is made anew only when the model's files give another one.\n"
    "  --help, -h   show this text.\n"
    "\n"
    "Exit status: 0 when every model got its template or kept one, 1 when a model was skipped\n"
    "for an error or the game folder cannot be read, 2 for wrong use.\n";

} // namespace

int runTemplates(const std::vector<std::string>& args, const std::string& defaultCfgFolder, std::ostream& out,
                 std::ostream& err)
{
    bool force = false;
    // Cleared by "--": after it, every argument, even one starting with '-', is a folder.
    bool options = true;
    std::vector<std::string> folders;
    for (const auto& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--force") {
            force = true;
        } else if (options && (arg == "--help" || arg == "-h")) {
            // Help ends the run at once with status 0, whatever the other arguments are.
            out << kUsage << "\n" << kHelp;
            return 0;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            err << "fennerlode-templates: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            folders.push_back(arg);
        }
    }
    // The first folder is the game folder; the second, if given, is where the templates go.
    if (folders.empty() || folders.size() > 2) {
        err << kUsage;
        return 2;
    }
    const std::string& gameFolder = folders[0];
    const std::string cfgFolder = folders.size() > 1 ? folders[1] : defaultCfgFolder;

    // Each warning the game file system gives goes to err as one prefixed line.
    const WarningSink warn = [&err](const std::string& line) { err << "fennerlode-templates: " << line << "\n"; };
    // An optional lets the file system be built inside the try and still be used by the loop after
    // it.
    std::optional<GameFileSystem> game;
    std::vector<PlayerModel> models;
    try {
        std::optional<Machine> machine;
        try {
            machine = thisMachine();
        } catch (const Error&) {
            // Without a home folder no layout is known: the folder stands alone.
        }
        // With a machine known, open can read the installation's folder as well, as the help text
        // describes.
        if (machine)
            game.emplace(GameFileSystem::open(gameFolder, *machine, warn));
        else
            game.emplace(GameFileSystem({gameFolder}, warn));
        models = game->playerModels();
        // An empty model list is reported as an error that asks whether this is the game folder,
        // and the run ends with status 1.
        if (models.empty())
            throw Error("Reading the game", gameFolder,
                        "the game has no player models: is " + gameFolder + " the game folder?");
    } catch (const Error& error) {
        err << "fennerlode-templates: " << error.reason() << " (" << error.path() << ")\n";
        return 1;
    }

    // Only a Failed outcome sets status 1. Every model is still tried after a failure.
    int status = 0;
    TemplateFolder templates(cfgFolder);
    for (const auto& model : models) {
        const TemplateResult result = makeModelTemplate(*game, model.name, templates, force);
        out << result.line << "\n";
        if (result.outcome == TemplateOutcome::Failed)
            status = 1;
    }
    return status;
}

} // namespace fl
