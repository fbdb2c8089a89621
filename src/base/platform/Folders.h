#pragma once

// Folders: the one folder lister, making folders and temporary folders.

#include "base/platform/Paths.h"

#include <string>
#include <vector>

namespace fl {

// What the lister does with a folder it cannot read.
enum class Unreadable {
    Throw,  // fl::Error ("Reading the folder", path, reason)
    Report, // the listing says why and holds what could be read, for a caller that goes on
};

// What an entry names, links followed.
enum class EntryKind { Missing, File, Folder, Other };

struct FolderEntry {
    std::string name;  // as stored
    EntryKind kind;    // links followed; Missing for a link to nothing
    bool link = false; // the entry itself is a symbolic link
};

struct FolderListing {
    std::vector<FolderEntry> entries; // in byte order of their names
    std::string problem;              // why the folder could not be read whole; empty when it was
};

// The one folder lister. Every entry but "." and "..", each with its kind: the folder's own
// listing tells it where the file system keeps it, so that only links cost a look-up of their own.
FolderListing readFolder(const std::string& path, NameCase names = NameCase::IgnoringCase,
                         Unreadable unreadable = Unreadable::Throw);

// The stored names of the folders (folders set) or of the regular files of a folder, sorted
// ignoring letter case. Links count as what they name.
std::vector<std::string> listFolder(const std::string& path, bool folders);
// Every entry that is not a folder: regular files, and also FIFOs, devices and links to nothing,
// for a caller that reports such entries instead of passing over them. Sorted as listFolder.
std::vector<std::string> listNonFolders(const std::string& path);

void createFolder(const std::string& path);
// A new, empty folder of its own below the system's temporary folder, named prefix + a random
// part; only this user may enter it.
std::string makeTemporaryFolder(const std::string& prefix);

} // namespace fl
