#include "game/GameFileSystem.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace fl {

namespace {

// The engine opens loose files by their exact path; the platform layer's case-blind matching
// would find files the game does not see, so loose lookups here ask the file system directly.
bool isLooseFile(const std::string& path, std::uint64_t& size)
{
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::is_regular_file(status))
        return false;
    size = fs::file_size(path, error);
    return !error;
}

struct LooseEntry {
    std::string name;
    bool folder;
};

// The entries of a folder by their stored names, in byte order, through the platform's lister
// with exact names as the engine opens them; what cannot be read is left out.
std::vector<LooseEntry> looseEntries(const FolderListing& listing)
{
    std::vector<LooseEntry> entries;
    entries.reserve(listing.entries.size());
    for (const auto& entry : listing.entries)
        entries.push_back({entry.name, entry.kind == EntryKind::Folder});
    return entries;
}

std::vector<LooseEntry> looseEntries(const std::string& folder)
{
    try {
        return looseEntries(readFolder(folder, NameCase::Exact, Unreadable::Report));
    } catch (const Error&) {
        return {};
    }
}

bool endsWithIgnoringCase(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() && equalsIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

std::string folded(std::string_view name)
{
    std::string text(name);
    for (auto& c : text)
        c = foldGameChar(c);
    return text;
}

std::string slashes(std::string_view name)
{
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The engine's FS_ReturnPath: the length up to the last separator and the number of separators.
std::size_t folderPart(std::string_view name, int& depth)
{
    std::size_t length = 0;
    depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '/' || name[i] == '\\') {
            length = i;
            ++depth;
        }
    }
    return length;
}

void warnOnStandardError(const std::string& line)
{
    std::cerr << line << '\n';
}

} // namespace

bool lookableGamePath(std::string_view name)
{
    return !name.empty() && name.front() != '/' && name.front() != '\\' && name.find("..") == std::string_view::npos
           && name.find("::") == std::string_view::npos;
}

std::string_view openedGamePath(std::string_view name)
{
    // FS_FOpenFileRead: "qpaths are not supposed to have a leading slash".
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        name.remove_prefix(1);
    return name;
}

bool pk3NameBefore(std::string_view a, std::string_view b)
{
    // The engine sorts with letters folded to upper case, so '_' comes after the letters.
    const auto key = [](char c) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c == '\\' || c == ':')
            c = '/';
        return static_cast<unsigned char>(c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return key(x) < key(y); });
}

std::vector<std::string> imageCandidates(std::string_view name)
{
    std::string local(name.substr(0, kMaxGamePath));
    std::vector<std::string> names;
    std::size_t original = kImageLoaders.size();
    const std::string_view extension = extensionOf(local);
    for (std::size_t i = 0; i < kImageLoaders.size(); ++i) {
        if (!extension.empty() && equalsIgnoringCase(extension, kImageLoaders[i].extension)) {
            original = i;
            names.push_back(local);
            local.resize(local.size() - extension.size() - 1);
            break;
        }
    }
    for (std::size_t i = 0; i < kImageLoaders.size(); ++i) {
        if (i != original)
            names.push_back(local + "." + std::string(kImageLoaders[i].extension));
    }
    return names;
}

namespace {

GameFile withPlace(GameFile file, const std::shared_ptr<const GamePlace>& place)
{
    file.place = place;
    return file;
}

// A folder of loose files: a game folder's own, or a *.pk3dir folder among its PK3s. Files are
// looked up and listed as they are asked for, so files made during the run are seen.
class LooseFolder : public GamePlace {
public:
    explicit LooseFolder(std::string folder)
        : folder_(std::move(folder))
    {
    }

    const std::string& path() const override { return folder_; }
    bool loose() const override { return true; }

    std::optional<GameFile> find(std::string_view name) const override
    {
        const std::string path = joinPath(folder_, slashes(name));
        std::uint64_t size = 0;
        if (isLooseFile(path, size))
            return GameFile{std::string(name), path, "", "", size, {}, 0};
        return std::nullopt;
    }

    std::string read(const GameFile& file, std::uint64_t maxBytes) const override { return readLoose(file, maxBytes); }

    std::string readPrefix(const GameFile& file, std::size_t count) const override
    {
        return readBytesPrefix(file.looseFile, count);
    }

    void list(const GameListing& listing, const std::function<void(std::string_view)>& add) const override
    {
        for (const auto& entry : looseEntries(joinPath(folder_, slashes(listing.folder)))) {
            if (entry.folder != listing.foldersOnly)
                continue;
            if (!listing.foldersOnly && !endsWithIgnoringCase(entry.name, listing.extension))
                continue;
            add(entry.name);
        }
    }

    void listPlayerModels(const std::function<void(std::string_view, const std::string&)>& add) const override
    {
        const std::string players = joinPath(folder_, kPlayerModelsFolder);
        for (const auto& entry : looseEntries(players)) {
            if (entry.folder)
                add(entry.name, joinPath(players, entry.name));
        }
    }

    std::string whyNotFound(std::string_view name) const override { return whyNotReadable(folder_, name); }

    std::size_t bytesHeld() const override { return sizeof(*this) + folder_.capacity(); }

    // The whole loose file, at most maxBytes.
    static std::string readLoose(const GameFile& file, std::uint64_t maxBytes)
    {
        if (file.size > maxBytes)
            throw Error("Reading the game file", file.looseFile,
                        "the file is larger than " + std::to_string(maxBytes) + " bytes");
        std::string bytes = readBytesPrefix(file.looseFile, static_cast<std::size_t>(maxBytes) + 1);
        if (bytes.size() > maxBytes)
            throw Error("Reading the game file", file.looseFile,
                        "the file is larger than " + std::to_string(maxBytes) + " bytes");
        return bytes;
    }

    // What stands at name below folder that the game cannot read; empty when nothing is there.
    static std::string whyNotReadable(const std::string& folder, std::string_view name)
    {
        const std::string path = joinPath(folder, slashes(name));
        std::error_code error;
        const auto link = fs::symlink_status(path, error);
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            return "it cannot be read: " + error.message();
        if (error || link.type() == fs::file_type::not_found)
            return {};
        const auto target = fs::status(path, error);
        if (error || target.type() == fs::file_type::not_found)
            return error && error != std::errc::no_such_file_or_directory
                       ? "it cannot be read: " + error.message()
                       : "it is a link to a file that does not exist";
        if (target.type() == fs::file_type::directory)
            return "it is a folder, not a file";
        return "it is not a regular file";
    }

private:
    std::string folder_;
};

// A *.pk3dir folder: the engine searches it as loose files, in the place of a PK3 of its name.
class Pk3Dir : public LooseFolder {
public:
    using LooseFolder::LooseFolder;
};

// A PK3 archive, its directory read once when the game is opened.
class Pk3Place : public GamePlace {
public:
    explicit Pk3Place(const std::string& path)
        : pk3_(path)
    {
    }

    const std::string& path() const override { return pk3_.path(); }
    const Pk3* archive() const override { return &pk3_; }
    bool listsAll() const override { return true; }

    std::optional<GameFile> find(std::string_view name) const override
    {
        const auto entry = pk3_.find(name);
        if (!entry)
            return std::nullopt;
        return GameFile{std::string(name), "", pk3_.path(), std::string(pk3_.name(*entry)),
                        pk3_.size(*entry), {}, *entry};
    }

    std::string read(const GameFile& file, std::uint64_t maxBytes) const override
    {
        return pk3_.read(file.index, maxBytes);
    }

    std::string readPrefix(const GameFile& file, std::size_t count) const override
    {
        return pk3_.readPrefix(file.index, count);
    }

    void list(const GameListing& listing, const std::function<void(std::string_view)>& add) const override
    {
        // The engine's rules, quirks included: the folder's trailing separator is not compared but
        // counts in its depth, and any entry that starts with the folder's letters is compared.
        // Only names that start with the folder's letters are compared: one range of the
        // archive's sorted index, not every entry once per listing; taken in the archive's own
        // order, as the engine lists them.
        const std::string_view folder = listing.folder;
        std::vector<std::size_t> candidates = pk3_.withPrefix(folder);
        std::sort(candidates.begin(), candidates.end());
        for (const std::size_t i : candidates) {
            const std::string_view name = pk3_.name(i);
            int depth = 0;
            const std::size_t length = folderPart(name, depth);
            if (depth - listing.depth > 2 || folder.size() > length
                || compareGamePaths(name.substr(0, folder.size()), folder) != 0)
                continue;
            if (!endsWithIgnoringCase(name, listing.extension))
                continue;
            add(name.substr(folder.empty() ? 0 : folder.size() + 1));
        }
    }

    void listPlayerModels(const std::function<void(std::string_view, const std::string&)>& add) const override
    {
        const std::string playersPrefix = playerModelPath("");
        for (const std::size_t entry : pk3_.withPrefix(playersPrefix)) {
            const std::string_view rest = pk3_.name(entry).substr(playersPrefix.size());
            const std::size_t end = rest.find_first_of("/\\");
            if (end != std::string_view::npos && end > 0)
                add(rest.substr(0, end), "");
        }
    }

    std::size_t bytesHeld() const override { return sizeof(*this) - sizeof(Pk3) + pk3_.bytesHeld(); }

private:
    Pk3 pk3_;
};

// Files about to be packed into a PK3, read from the folder they are packed from. The archiver
// matches the listed names ignoring case, so a file on disk may be spelt otherwise.
class StagedFiles : public GamePlace {
public:
    StagedFiles(std::string pk3, std::string folder, const std::vector<std::string>& names)
        : pk3_(std::move(pk3))
        , folder_(std::move(folder))
    {
        for (const auto& name : names)
            names_.push_back(folded(openedGamePath(name)));
        std::sort(names_.begin(), names_.end());
    }

    const std::string& path() const override { return pk3_; }

    std::optional<GameFile> find(std::string_view name) const override
    {
        if (!std::binary_search(names_.begin(), names_.end(), folded(name)))
            return std::nullopt;
        const std::string path = resolvePath(joinPath(folder_, slashes(name)));
        std::uint64_t size = 0;
        if (!isLooseFile(path, size))
            return std::nullopt;
        return GameFile{std::string(name), path, pk3_, std::string(name), size, {}, 0};
    }

    std::string read(const GameFile& file, std::uint64_t maxBytes) const override
    {
        return LooseFolder::readLoose(file, maxBytes);
    }

    std::string readPrefix(const GameFile& file, std::size_t count) const override
    {
        return readBytesPrefix(file.looseFile, count);
    }

    // No listing looks for a skin's own files, and they are files of a model the game has.
    void list(const GameListing&, const std::function<void(std::string_view)>&) const override {}
    void listPlayerModels(const std::function<void(std::string_view, const std::string&)>&) const override {}

    std::string whyNotFound(std::string_view name) const override { return LooseFolder::whyNotReadable(folder_, name); }

    std::size_t bytesHeld() const override
    {
        std::size_t bytes =
            sizeof(*this) + pk3_.capacity() + folder_.capacity() + names_.capacity() * sizeof(std::string);
        for (const auto& name : names_)
            bytes += name.capacity();
        return bytes;
    }

private:
    std::string pk3_;
    std::string folder_;
    std::vector<std::string> names_; // folded game paths, sorted
};

} // namespace

std::atomic<int> GameFileSystem::openings_{0};

GameFileSystem::GameFileSystem(const std::vector<std::string>& folders, WarningSink warn)
{
    ++openings_;
    if (!warn)
        warn = warnOnStandardError;
    if (folders.empty())
        throw Error("Opening the game folder", "", "no game folder is named");
    for (const auto& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error) && !error)
            error = std::make_error_code(std::errc::not_a_directory);
        if (error)
            throw Error("Opening the game folder", folder, error.message());
        const FolderListing listing = readFolder(folder, NameCase::Exact, Unreadable::Report);
        if (!listing.problem.empty())
            throw Error("Opening the game folder", folder, listing.problem);
        folders_.push_back(folder);

        // The folder's archives in the engine's load order; the last loaded is searched first.
        std::vector<LooseEntry> archives;
        for (auto& entry : looseEntries(listing)) {
            if (entry.folder ? endsWithIgnoringCase(entry.name, ".pk3dir") : endsWithIgnoringCase(entry.name, ".pk3"))
                archives.push_back(std::move(entry));
        }
        std::stable_sort(archives.begin(), archives.end(),
                         [](const LooseEntry& a, const LooseEntry& b) { return pk3NameBefore(a.name, b.name); });
        places_.push_back(std::make_shared<LooseFolder>(folder));
        for (auto archive = archives.rbegin(); archive != archives.rend(); ++archive) {
            const std::string path = joinPath(folder, archive->name);
            if (archive->folder) {
                places_.push_back(std::make_shared<Pk3Dir>(path));
                continue;
            }
            try {
                places_.push_back(std::make_shared<Pk3Place>(path));
            } catch (const Error& e) {
                warn("Skipping " + path + ": " + e.reason());
            }
        }
    }
}

GameFileSystem GameFileSystem::open(const std::string& gameFolder, const Machine& machine, WarningSink warn)
{
    std::error_code error;
    if (!fs::is_directory(gameFolder, error))
        throw Error("Opening the game folder", gameFolder,
                    error ? error.message() : std::string("the folder does not exist"));
    std::vector<std::string> order = gameFoldersFor(gameFolder, machine).searchOrder();
    if (order.empty())
        order.push_back(gameFolder);
    return GameFileSystem(order, std::move(warn));
}

void GameFileSystem::addPk3First(const std::string& path)
{
    places_.insert(places_.begin(), std::make_shared<Pk3Place>(path));
}

void GameFileSystem::addFilesFirst(const std::string& pk3Path, const std::string& folder,
                                   const std::vector<std::string>& names)
{
    places_.insert(places_.begin(), std::make_shared<StagedFiles>(pk3Path, folder, names));
}

void GameFileSystem::leaveOutLooseFiles()
{
    places_.erase(std::remove_if(places_.begin(), places_.end(), [](const auto& place) { return place->loose(); }),
                  places_.end());
}

void GameFileSystem::leaveOutPk3Named(std::string_view fileName)
{
    places_.erase(std::remove_if(places_.begin(), places_.end(),
                                 [&](const auto& place) {
                                     if (!place->archive())
                                         return false;
                                     const std::string& path = place->path();
                                     const auto slash = path.find_last_of(kSeparator);
                                     return equalsIgnoringCase(
                                         slash == std::string::npos ? path : path.substr(slash + 1), fileName);
                                 }),
                  places_.end());
}

int GameFileSystem::openings()
{
    return openings_.load();
}

std::vector<std::string> GameFileSystem::searchPath() const
{
    std::vector<std::string> paths;
    for (const auto& place : places_)
        paths.push_back(place->path());
    return paths;
}

std::optional<GameFile> GameFileSystem::find(std::string_view asked) const
{
    const std::string_view name = openedGamePath(asked);
    if (!lookableGamePath(name))
        return std::nullopt;
    for (const auto& place : places_) {
        if (auto file = place->find(name))
            return withPlace(std::move(*file), place);
    }
    return std::nullopt;
}

std::optional<GameFile> GameFileSystem::findPacked(std::string_view asked) const
{
    const std::string_view name = openedGamePath(asked);
    if (!lookableGamePath(name))
        return std::nullopt;
    for (const auto& place : places_) {
        if (place->loose())
            continue;
        if (auto file = place->find(name))
            return withPlace(std::move(*file), place);
    }
    return std::nullopt;
}

std::string GameFileSystem::whyNotFound(std::string_view name) const
{
    if (!lookableGamePath(name))
        return {};
    for (const auto& place : places_) {
        std::string why = place->whyNotFound(name);
        if (!why.empty())
            return why;
    }
    return {};
}

std::string GameFileSystem::read(std::string_view name, std::uint64_t maxBytes) const
{
    const auto file = find(name);
    if (!file)
        throw Error("Reading the game file", std::string(name), "the game has no such file");
    return read(*file, maxBytes);
}

std::string GameFileSystem::read(const GameFile& file, std::uint64_t maxBytes) const
{
    if (!file.place)
        throw Error("Reading the game file", file.name, "the game has no such file");
    return file.place->read(file, maxBytes);
}

std::string GameFileSystem::readPrefix(std::string_view name, std::size_t count) const
{
    const auto file = find(name);
    if (!file)
        throw Error("Reading the game file", std::string(name), "the game has no such file");
    return file->place->readPrefix(*file, count);
}

namespace {

// A listing of folder as the engine's FS_ListFiles asks each place for it.
GameListing listingOf(std::string_view folder, std::string_view extension)
{
    GameListing listing;
    // The folder's trailing separator is not compared but counts in its depth.
    listing.folder = folder;
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        listing.folder.remove_suffix(1);
    folderPart(folder, listing.depth);
    listing.extension = extension;
    listing.foldersOnly = extension == "/";
    return listing;
}

} // namespace

template <typename Add>
void GameFileSystem::forEachListed(std::string_view folder, std::string_view extension, Add&& add) const
{
    if (!folder.empty() && !lookableGamePath(folder))
        return;
    const GameListing listing = listingOf(folder, extension);
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        places_[i]->list(listing, [&](std::string_view name) {
            if (seen.insert(folded(name)).second)
                add(name, i);
        });
    }
}

std::vector<std::string> GameFileSystem::listFiles(std::string_view folder, std::string_view extension) const
{
    std::vector<std::string> names;
    forEachListed(folder, extension, [&](std::string_view name, std::size_t) { names.emplace_back(name); });
    return names;
}

std::vector<GameFile> GameFileSystem::findListed(std::string_view folder, std::string_view extension) const
{
    std::vector<GameFile> files;
    // The places that may hold a name they do not list; few (the game folders' loose files).
    std::vector<std::size_t> unlisting;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (!places_[i]->listsAll())
            unlisting.push_back(i);
    }
    forEachListed(folder, extension, [&](std::string_view listed, std::size_t lister) {
        const std::string asked = std::string(folder) + "/" + std::string(listed);
        const std::string_view name = openedGamePath(asked);
        if (!lookableGamePath(name))
            return;
        // The places above the one that listed the name and hold it had listed it first, but for
        // places that do not list all they hold (loose folders list one folder only).
        std::optional<GameFile> file;
        for (auto i = unlisting.begin(); i != unlisting.end() && *i < lister && !file; ++i) {
            if ((file = places_[*i]->find(name)))
                file = withPlace(std::move(*file), places_[*i]);
        }
        if (!file)
            if ((file = places_[lister]->find(name)))
                file = withPlace(std::move(*file), places_[lister]);
        // What the listing place cannot open after all (a name the engine's listing quirks make,
        // a link to nothing) is looked up as any name is.
        if (!file)
            file = find(name);
        if (file)
            files.push_back(std::move(*file));
    });
    return files;
}

std::vector<PlayerModel> GameFileSystem::playerModels() const
{
    std::vector<PlayerModel> models;
    std::unordered_map<std::string, std::size_t> byKey; // folded name -> its model
    const auto add = [&](std::string_view name, const std::string& looseFolder) {
        const auto [found, added] = byKey.emplace(folded(name), models.size());
        if (added)
            models.push_back({std::string(name), looseFolder});
        else if (PlayerModel& model = models[found->second]; model.looseFolder.empty())
            model.looseFolder = looseFolder;
    };
    for (const auto& place : places_)
        place->listPlayerModels(add);
    std::sort(models.begin(), models.end(),
              [](const PlayerModel& a, const PlayerModel& b) { return compareGamePaths(a.name, b.name) < 0; });
    return models;
}

std::optional<GameFile> GameFileSystem::findImage(std::string_view name) const
{
    for (const auto& candidate : imageCandidates(name)) {
        if (auto file = find(candidate))
            return file;
    }
    return std::nullopt;
}

std::size_t GameFileSystem::bytesHeld() const
{
    std::size_t bytes = sizeof(*this) + places_.capacity() * sizeof(places_.front());
    for (const auto& place : places_)
        bytes += place->bytesHeld();
    for (const auto& folder : folders_)
        bytes += sizeof(folder) + folder.capacity();
    return bytes;
}

ShaderIndex readShaderIndex(const GameFileSystem& game, const WarningSink& warn)
{
    const std::vector<GameFile> scripts = game.findListed("scripts", ".shader");
    // Scripts are read and parsed on every core, a window at a time so that only a window's
    // parsed shaders wait, and added to the index in the game's order.
    constexpr std::size_t kWindow = 256;
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    ShaderIndex index;
    std::vector<std::optional<ShaderIndex::ParsedScript>> parsed;
    for (std::size_t first = 0; first < scripts.size(); first += kWindow) {
        const std::size_t count = std::min(kWindow, scripts.size() - first);
        parsed.assign(count, std::nullopt);
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                const GameFile& found = scripts[first + i];
                if (found.size > kMaxShaderScriptBytes)
                    continue;
                try {
                    parsed[i] = ShaderIndex::parse(game.read(found, kMaxShaderScriptBytes));
                } catch (const Error&) {
                    // The engine skips a script it cannot read.
                }
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < std::min(workers, count); ++t)
            threads.emplace_back(work);
        work();
        for (auto& thread : threads)
            thread.join();

        for (std::size_t i = 0; i < count; ++i) {
            const GameFile& found = scripts[first + i];
            if (found.size > kMaxShaderScriptBytes) {
                const std::string reason = std::to_string(found.size) + " bytes, over the "
                                           + std::to_string(kMaxShaderScriptBytes >> 20)
                                           + " MB a shader script may have";
                index.skip(found.name, reason);
                if (warn)
                    warn("Skipping " + found.name + ": " + reason);
                else
                    warnOnStandardError("Skipping " + found.name + ": " + reason);
            } else if (parsed[i]) {
                index.add(found.name, std::move(*parsed[i]));
            }
        }
    }
    return index;
}

} // namespace fl
