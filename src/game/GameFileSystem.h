#pragma once

// The game's files as the engine sees them. The engine's search path, highest precedence first,
// is for each game folder (the user's own one, then the installation's): the loose files of
// the folder, then its PK3 archives (and *.pk3dir folders) from the last name to the first, in
// the engine's name order. Each is a GamePlace; the first place that has a name answers for it,
// and reads it.
//
// Loose names are matched with their letter case, as the engine opens them on this system;
// names inside PK3s ignore it. One leading '/' or '\' is dropped, as the engine drops it when it
// opens a file; names holding ".." or "::" or starting with a separator after that are never
// looked up. Only the PK3s' directories are kept in memory.

#include "game/GameFolders.h"
#include "game/Pk3.h"
#include "game/formats/Shader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

class GamePlace;

// Where a game file was found.
struct GameFile {
    std::string name;      // the game path found (for an image, after extension substitution)
    std::string looseFile; // the loose file's full path; empty when it is inside a PK3
    std::string pk3;       // the PK3's full path; empty for a loose file
    std::string entry;     // the entry's name as stored in the PK3
    std::uint64_t size = 0;
    // A file about to be packed (see addFilesFirst()) has pk3 and entry set as it will be packed,
    // and looseFile where it is read from now.

    // The place that holds it and, in a PK3, the entry's index there: reading goes straight to it.
    std::shared_ptr<const GamePlace> place;
    std::size_t index = 0;

    bool inPk3() const { return !pk3.empty(); }
    bool loose() const { return pk3.empty(); }
};

// A folder below models/players.
struct PlayerModel {
    std::string name;        // as stored where the engine meets it first
    std::string looseFolder; // the first loose folder that holds it; empty when only PK3s do

    bool onlyInPk3() const { return looseFolder.empty(); }
};

// Receives one line for each PK3 that is skipped.
using WarningSink = std::function<void(const std::string& line)>;

// Files larger than this are not read unless asked for.
inline constexpr std::uint64_t kMaxGameFileSize = 64u << 20;

class GameFileSystem {
public:
    // Opens the game folders given, highest precedence first. The first must exist and be
    // readable; later ones that do not exist are left out. A PK3 the engine would skip is left
    // out with one line to warn (standard error when no sink is given). Throws fl::Error.
    explicit GameFileSystem(const std::vector<std::string>& folders, WarningSink warn = {});
    // Opens the game folder and, for a known layout, its other folder (see gameFoldersFor()).
    static GameFileSystem open(const std::string& gameFolder, const Machine& machine, WarningSink warn = {});

    // Puts a PK3 above every other place, as the newest archive the player has added: a finished
    // skin's PK3 is checked against the game it is for. Throws fl::Error as Pk3 does.
    void addPk3First(const std::string& path);
    // Puts files that are about to be packed into the PK3 pk3Path above every other place, as
    // that PK3 will be: names are game paths of files below folder, found ignoring letter case
    // as names inside a PK3 are, and read from folder. Listings leave them out.
    void addFilesFirst(const std::string& pk3Path, const std::string& folder, const std::vector<std::string>& names);
    // Leaves the loose files (and *.pk3dir folders) out: what a player has who installed the
    // game and added PK3s, and what a pure server lets the game read.
    void leaveOutLooseFiles();
    // Leaves out every PK3 whose file name is fileName (ignoring case): a player who adds a PK3
    // replaces one of the same name.
    void leaveOutPk3Named(std::string_view fileName);

    // The game folders searched, highest precedence first.
    const std::vector<std::string>& folders() const { return folders_; }
    // Every place of the search path, highest precedence first: folders and PK3 paths.
    std::vector<std::string> searchPath() const;

    std::optional<GameFile> find(std::string_view name) const;
    // The file as a pure server lets the game find it: from the PK3s (and files about to be
    // packed) only.
    std::optional<GameFile> findPacked(std::string_view name) const;
    // For a name find() does not find: what stands at it in a game folder that the game cannot
    // read ("it is not a regular file", "it cannot be read: Permission denied", ...); empty text
    // when nothing is there.
    std::string whyNotFound(std::string_view name) const;
    bool exists(std::string_view name) const { return find(name).has_value(); }
    // The whole file. Throws fl::Error when it is missing, cannot be read or is larger than maxBytes.
    std::string read(std::string_view name, std::uint64_t maxBytes = kMaxGameFileSize) const;
    // Its first count bytes (all of it when it is shorter). Throws fl::Error as read() does.
    std::string readPrefix(std::string_view name, std::size_t count) const;
    // A file this object (or a copy) found, read from its place. Throws fl::Error as read() does.
    std::string read(const GameFile& file, std::uint64_t maxBytes = kMaxGameFileSize) const;

    // The names below folder whose names end in extension ("/" for folders), loose files and
    // PK3 entries together, as the engine's FS_ListFiles gives them: names relative to folder,
    // as stored, each once (ignoring case), in search-path order. Like the engine it also
    // lists PK3 entries one folder deeper, and PK3 folder entries with their trailing '/'.
    std::vector<std::string> listFiles(std::string_view folder, std::string_view extension) const;
    // The files of listFiles(): for each name the file find() finds for folder/name, found
    // without searching the whole path again (names find() does not find are left out).
    std::vector<GameFile> findListed(std::string_view folder, std::string_view extension) const;

    // Every folder below models/players that the game has, loose or in a PK3 (an entry below
    // it is enough), each once ignoring case, sorted ignoring case.
    std::vector<PlayerModel> playerModels() const;

    // The image the engine's renderer loads for name: it tries the name, then the other image
    // formats in its order (see imageCandidates()).
    std::optional<GameFile> findImage(std::string_view name) const;

    // Bytes of memory held for the PK3 directories and the search path.
    std::size_t bytesHeld() const;
    // How many times this process has opened game folders (copies not counted): each opening
    // reads every PK3's directory.
    static int openings();

private:
    // Calls add(name, place index) for each name listFiles() gives.
    template <typename Add>
    void forEachListed(std::string_view folder, std::string_view extension, Add&& add) const;

    static std::atomic<int> openings_;
    std::vector<std::string> folders_;
    // Highest precedence first. Places never change once made, so copies share them.
    std::vector<std::shared_ptr<const GamePlace>> places_;
};

// Names below a folder as one place lists them (see GameFileSystem::listFiles()).
struct GameListing {
    std::string_view folder; // without its trailing separator
    std::string_view extension;
    int depth = 0; // the separators in the folder as asked, its trailing one included
    bool foldersOnly = false;
};

// One place of the search path: a game folder's loose files, a PK3, a *.pk3dir folder, or files
// about to be packed. Names given are game paths as the engine opens them (see openedGamePath())
// and lookable (see lookableGamePath()).
class GamePlace {
public:
    virtual ~GamePlace() = default;
    // The folder or archive, as GameFileSystem::searchPath() names it.
    virtual const std::string& path() const = 0;
    // Whether it is loose files of the player's, which a pure server does not let the game read.
    virtual bool loose() const { return false; }
    // The PK3 archive it is, if any.
    virtual const Pk3* archive() const { return nullptr; }
    // Whether a listing shows every name it holds within the listing's depth: the loose places
    // list one folder only, and files about to be packed are never listed.
    virtual bool listsAll() const { return false; }

    virtual std::optional<GameFile> find(std::string_view name) const = 0;
    // A file this place found. Throws fl::Error.
    virtual std::string read(const GameFile& file, std::uint64_t maxBytes) const = 0;
    virtual std::string readPrefix(const GameFile& file, std::size_t count) const = 0;
    // Calls add for each name it lists below the folder, in its own order.
    virtual void list(const GameListing& listing, const std::function<void(std::string_view)>& add) const = 0;
    // Calls add for each folder below models/players, with the loose folder when it is one.
    virtual void listPlayerModels(const std::function<void(std::string_view, const std::string&)>& add) const = 0;
    // What stands at name here that the game cannot read (see GameFileSystem::whyNotFound()).
    virtual std::string whyNotFound(std::string_view) const { return {}; }
    virtual std::size_t bytesHeld() const = 0;
};

// The largest shader script read. The engine holds every script whole, twice while it loads them,
// in the memory it has for the level (128 MB unless the player sets more); the stock games'
// scripts are well under 1 MB.
inline constexpr std::uint64_t kMaxShaderScriptBytes = 8u << 20;

// Every scripts/*.shader of the game, in the order the engine lists them, indexed one at a time;
// each script is read from the place that holds it, so the time grows with the number of scripts.
// A script over kMaxShaderScriptBytes is not read: one line to warn (standard error when no sink
// is given) and a line in the index's skippedScripts().
ShaderIndex readShaderIndex(const GameFileSystem& game, const WarningSink& warn = {});

// The names the renderer tries for an image, in its order: a name with a known image extension
// first as it is, then with the other extensions (tga, jpg, jpeg, png, pcx, bmp); any other name
// with each of them appended. Names are cut to 63 characters first, as the engine cuts them.
std::vector<std::string> imageCandidates(std::string_view name);

// True when the engine would look name up: not empty, no "..", no "::", no leading separator.
bool lookableGamePath(std::string_view name);
// name as the engine opens it: without one leading '/' or '\'.
std::string_view openedGamePath(std::string_view name);

// The engine's order of PK3 file names within one folder (later names win).
bool pk3NameBefore(std::string_view a, std::string_view b);

} // namespace fl
