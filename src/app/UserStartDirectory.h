#pragma once

// An installed wizard cannot use the folder it is started from as its start directory (that may be
// any folder, or read-only), so it works in a folder of the user's own that it prepares on every
// start. A wizard started from a build tree works in the current directory, as it always did.

#include <optional>
#include <string>

namespace fl {

// What an installed wizard brings along.
struct InstalledFiles {
    std::string dataFolder; // holds cfgfiles and aifiles
    std::string archiver;   // the wzzip program
};

// The installed files, found from the folder of the running program through the relative paths
// that the installation uses, or nothing when no installed data folder lies there (a build tree).
std::optional<InstalledFiles> findInstalledFiles(const std::string& programFolder, const std::string& dataFromProgram,
                                                 const std::string& archiverFromProgram);

// $XDG_DATA_HOME/fennerlode, or $HOME/.local/share/fennerlode when XDG_DATA_HOME is unset, empty
// or relative (relative values are invalid for XDG). Null means unset. Throws fl::Error when
// neither gives an absolute folder.
std::string userStartDirectory(const char* xdgDataHome, const char* home);

// Creates folder (and any missing folders above it), copies into it every file of the installed
// data folders that it lacks, and links the installed archiver into it. A file already there is
// never replaced, since the user may have changed it; only a link to the archiver is renewed.
void prepareUserStartDirectory(const InstalledFiles& installed, const std::string& folder);

// When the program runs installed, prepares the per-user start directory and returns it; otherwise
// returns empty text. fennerlode-templates writes there, so that the wizard finds its templates.
// Throws fl::Error.
std::string installedUserStartDirectory();

// When the program runs installed, prepares the per-user start directory and makes it the current
// directory, and returns it. Otherwise changes nothing and returns empty text. Throws fl::Error.
std::string enterUserStartDirectory();

} // namespace fl
