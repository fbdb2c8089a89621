/*
 * Runs the fennerlode-check command. It takes exactly two arguments, uses the suffix of the second
 * to choose between a PK3 check and a MODEL/SKIN check, and prints each finding followed by a
 * count summary. The folders to search come from searchOrder, which falls back to the given game
 * folder alone. An Error thrown while checking is reported on err and gives status 2, the same as
 * wrong use.
 */
#include "fennerlode-check/CheckTool.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "check/Check.h"
#include "game/GameFolders.h"

namespace fl {

namespace {

constexpr const char* kUsage =
    "usage: fennerlode-check GAME_FOLDER MODEL/SKIN\n"
    "       fennerlode-check GAME_FOLDER FILE.pk3\n"
    "Checks a skin as the game will load it: its .skin files against the model's surfaces, its\n"
    "images, its icon, its name, its team variants, its bot and (for a PK3) the archive itself.\n"
    "A PK3 is checked over the game's own PK3s only, as a player who adds it to the game has\n"
    "them: the loose files of the game folder do not count.\n"
    "Prints one line per finding (error: FILE: rule - fix, or warning: ...) and a summary.\n"
    "Exit status: 0 without errors, 1 with errors, 2 on wrong use.\n";

// Needs at least one character before the suffix, so a bare ".pk3" is handled as a skin name; case
// is ignored, so "SKIN.PK3" counts.
bool isPk3Name(const std::string& name)
{
    return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".pk3");
}

std::vector<std::string> searchOrder(const std::string& gameFolder)
{
    Machine machine;
    try {
        machine = thisMachine();
    } catch (const Error&) {
        return {gameFolder}; // without a home folder only the folder given is searched
    }
    std::vector<std::string> order = gameFoldersFor(gameFolder, machine).searchOrder();
    // An empty search order still yields the given folder, so the checks below get at least one
    // folder.
    if (order.empty())
        order.push_back(gameFolder);
    return order;
}

} // namespace

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Help is looked for before the argument count is checked, so "--help" wins even among extra
    // arguments.
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
    }
    if (args.size() != 2) {
        err << kUsage;
        return 2;
    }
    const std::string& gameFolder = args[0];
    const std::string& what = args[1];
    if (!folderExists(gameFolder)) {
        err << "fennerlode-check: " << gameFolder << " is no folder\n" << kUsage;
        return 2;
    }
    std::vector<Finding> findings;
    std::string subject = what;
    try {
        if (isPk3Name(what)) {
            findings = checkPk3(searchOrder(gameFolder), what);
        } else {
            const auto slash = what.find('/');
            // Refuses a name with no slash, a leading slash or a trailing slash. For "walker/red"
            // the model is "walker" and the skin is "red"; any later slashes stay in the skin
            // part.
            if (slash == std::string::npos || slash == 0 || slash + 1 == what.size()) {
                err << "fennerlode-check: name the skin as MODEL/SKIN or give a .pk3 file\n" << kUsage;
                return 2;
            }
            const GameFileSystem game(searchOrder(gameFolder),
                                      [&err](const std::string& line) { err << line << "\n"; });
            findings = checkSkin(game, what.substr(0, slash), what.substr(slash + 1));
        }
    } catch (const Error& e) {
        err << "fennerlode-check: " << e.what() << "\n";
        return 2;
    }
    std::size_t errors = 0;
    for (const auto& finding : findings) {
        out << findingLine(finding) << "\n";
        errors += finding.severity == Severity::Error ? 1 : 0;
    }
    // Every finding that is not an Error counts as a warning.
    const std::size_t warnings = findings.size() - errors;
    out << subject << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << "\n";
    return errors == 0 ? 0 : 1;
}

} // namespace fl
