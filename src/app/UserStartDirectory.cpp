#include "app/UserStartDirectory.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <cstdlib>

namespace fl {

namespace {

// The name of the per-user start directory below the user's data folder.
constexpr const char* kUserFolderName = "fennerlode";
// The start directory's data folders that the installed data seeds.
constexpr const char* kSeededFolders[] = {"cfgfiles", "aifiles"};
// The archiver's file name in the start directory.
constexpr const char* kArchiverName = "wzzip";

bool isAbsolute(const char* path)
{
    return path && path[0] == kSeparator;
}

// folder joined with a relative path whose ".." steps are taken at once, so that the paths the
// user may see (the archiver link) read plainly. folder holds no links (it comes from the
// program's resolved path), so this is the same folder the system would reach.
std::string joinRelative(std::string folder, const std::string& relative)
{
    std::size_t start = 0;
    while (start <= relative.size()) {
        auto end = relative.find(kSeparator, start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string step = relative.substr(start, end - start);
        if (step == ".." && folder.size() > 1)
            folder = parentFolder(folder);
        else if (!step.empty() && step != ".")
            folder = joinPath(folder, step);
        start = end + 1;
    }
    return folder;
}

// Creates path and every missing folder above it.
void createFolders(const std::string& path)
{
    if (path.empty() || folderExists(path))
        return;
    const std::string parent = parentFolder(path);
    if (parent != path)
        createFolders(parent);
    createFolder(path);
}

// Copies every file below source, subfolders included, that target lacks.
void seedFolder(const std::string& source, const std::string& target)
{
    createFolders(target);
    for (const auto& name : listFolder(source, false)) {
        const std::string copy = joinPath(target, name);
        // Any entry of that name (in any letter case, as the wizard looks files up) is the user's.
        if (findFolder(copy).empty() && !isSymbolicLink(copy))
            copyFile(joinPath(source, name), copy);
    }
    for (const auto& name : listFolder(source, true))
        seedFolder(joinPath(source, name), joinPath(target, name));
}

} // namespace

std::optional<InstalledFiles> findInstalledFiles(const std::string& programFolder, const std::string& dataFromProgram,
                                                 const std::string& archiverFromProgram)
{
    InstalledFiles installed{joinRelative(programFolder, dataFromProgram),
                             joinRelative(programFolder, archiverFromProgram)};
    if (!folderExists(installed.dataFolder))
        return std::nullopt;
    return installed;
}

std::string userStartDirectory(const char* xdgDataHome, const char* home)
{
    if (isAbsolute(xdgDataHome))
        return joinPath(xdgDataHome, kUserFolderName);
    if (isAbsolute(home))
        return joinPath(home, ".local", "share", kUserFolderName);
    throw Error("Finding the per-user start folder", "", "neither XDG_DATA_HOME nor HOME names an absolute folder");
}

void prepareUserStartDirectory(const InstalledFiles& installed, const std::string& folder)
{
    createFolders(folder);
    for (const char* name : kSeededFolders) {
        const std::string source = joinPath(installed.dataFolder, name);
        if (folderExists(source))
            seedFolder(source, joinPath(folder, name));
    }
    // A link follows the installed archiver through upgrades; an archiver of the user's own stays.
    const std::string link = joinPath(folder, kArchiverName);
    if (!findFile(installed.archiver).empty() && (isSymbolicLink(link) || findFolder(link).empty()))
        linkFile(installed.archiver, link);
}

std::string installedUserStartDirectory()
{
    const auto installed =
        findInstalledFiles(parentFolder(programFile()), FL_DATA_FROM_PROGRAM, FL_ARCHIVER_FROM_PROGRAM);
    if (!installed)
        return {};
    const std::string folder = userStartDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    prepareUserStartDirectory(*installed, folder);
    return folder;
}

std::string enterUserStartDirectory()
{
    const std::string folder = installedUserStartDirectory();
    if (!folder.empty())
        setCurrentDirectory(folder);
    return folder;
}

} // namespace fl
