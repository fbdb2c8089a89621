#include "game/GameFileSystem.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <system_error>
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

// The entries of a folder by their stored names, in byte order; nothing when it cannot be read.
std::vector<LooseEntry> looseEntries(const std::string& folder)
{
    std::vector<LooseEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        entries.push_back({it->path().filename().string(), it->is_directory(ignored)});
    }
    std::sort(entries.begin(), entries.end(), [](const LooseEntry& a, const LooseEntry& b) { return a.name < b.name; });
    return entries;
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
    return !name.empty() && name.front() != '/' && name.front() != '\\' && name.find("..") == std::string_view::npos &&
           name.find("::") == std::string_view::npos;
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

GameFileSystem::GameFileSystem(const std::vector<std::string>& folders, WarningSink warn)
{
    if (!warn)
        warn = warnOnStandardError;
    if (folders.empty())
        throw Error("Opening the game folder", "", "no game folder is named");
    for (const auto& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error) && !error)
            error = std::make_error_code(std::errc::not_a_directory);
        if (!error) {
            const fs::directory_iterator probe(folder, error); // can it be read?
        }
        if (error)
            throw Error("Opening the game folder", folder, error.message());
        folders_.push_back(folder);

        // The folder's archives in the engine's load order; the last loaded is searched first.
        std::vector<LooseEntry> archives;
        for (auto& entry : looseEntries(folder)) {
            if (entry.folder ? endsWithIgnoringCase(entry.name, ".pk3dir") : endsWithIgnoringCase(entry.name, ".pk3"))
                archives.push_back(std::move(entry));
        }
        std::stable_sort(archives.begin(), archives.end(),
                         [](const LooseEntry& a, const LooseEntry& b) { return pk3NameBefore(a.name, b.name); });
        places_.push_back({folder, 0});
        for (auto archive = archives.rbegin(); archive != archives.rend(); ++archive) {
            const std::string path = joinPath(folder, archive->name);
            if (archive->folder) {
                places_.push_back({path, 0});
                continue;
            }
            try {
                pk3s_.emplace_back(path);
                places_.push_back({"", pk3s_.size() - 1});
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
    pk3s_.emplace_back(path);
    places_.insert(places_.begin(), Place{"", pk3s_.size() - 1});
}

void GameFileSystem::addFilesFirst(const std::string& pk3Path, const std::string& folder,
                                   const std::vector<std::string>& names)
{
    Stage stage{pk3Path, {}};
    for (const auto& name : names)
        stage.names.push_back(folded(openedGamePath(name)));
    std::sort(stage.names.begin(), stage.names.end());
    stages_.push_back(std::move(stage));
    places_.insert(places_.begin(), Place{folder, 0, stages_.size() - 1});
}

void GameFileSystem::leaveOutLooseFiles()
{
    places_.erase(std::remove_if(places_.begin(), places_.end(),
                                 [](const Place& place) { return !place.folder.empty() && place.staged == kNoStage; }),
                  places_.end());
}

void GameFileSystem::leaveOutPk3Named(std::string_view fileName)
{
    places_.erase(std::remove_if(places_.begin(), places_.end(),
                                 [&](const Place& place) {
                                     if (!place.folder.empty())
                                         return false;
                                     const std::string& path = pk3s_[place.pk3].path();
                                     const auto slash = path.find_last_of(kSeparator);
                                     return equalsIgnoringCase(
                                         slash == std::string::npos ? path : path.substr(slash + 1), fileName);
                                 }),
                  places_.end());
}

std::vector<std::string> GameFileSystem::searchPath() const
{
    std::vector<std::string> paths;
    for (const auto& place : places_)
        paths.push_back(place.folder.empty() ? pk3s_[place.pk3].path()
                        : place.staged != kNoStage ? stages_[place.staged].pk3
                                                   : place.folder);
    return paths;
}

std::optional<GameFile> GameFileSystem::find(std::string_view asked) const
{
    const std::string_view name = openedGamePath(asked);
    if (!lookableGamePath(name))
        return std::nullopt;
    for (const auto& place : places_) {
        if (auto file = findIn(place, name))
            return file;
    }
    return std::nullopt;
}

std::optional<GameFile> GameFileSystem::findPacked(std::string_view asked) const
{
    const std::string_view name = openedGamePath(asked);
    if (!lookableGamePath(name))
        return std::nullopt;
    for (const auto& place : places_) {
        if (!place.folder.empty() && place.staged == kNoStage)
            continue;
        if (auto file = findIn(place, name))
            return file;
    }
    return std::nullopt;
}

std::optional<GameFile> GameFileSystem::findIn(const Place& place, std::string_view name) const
{
    if (place.staged != kNoStage) {
        const Stage& stage = stages_[place.staged];
        const std::string key = folded(name);
        if (!std::binary_search(stage.names.begin(), stage.names.end(), key))
            return std::nullopt;
        // The archiver matches the listed names ignoring case, so the file on disk may be
        // spelt otherwise.
        const std::string path = resolvePath(joinPath(place.folder, slashes(name)));
        std::uint64_t size = 0;
        if (!isLooseFile(path, size))
            return std::nullopt;
        return GameFile{std::string(name), path, stage.pk3, std::string(name), size};
    }
    if (place.folder.empty()) {
        const Pk3& pk3 = pk3s_[place.pk3];
        if (const auto entry = pk3.find(name))
            return GameFile{std::string(name), "", pk3.path(), std::string(pk3.name(*entry)), pk3.size(*entry)};
        return std::nullopt;
    }
    const std::string path = joinPath(place.folder, slashes(name));
    std::uint64_t size = 0;
    if (isLooseFile(path, size))
        return GameFile{std::string(name), path, "", "", size};
    return std::nullopt;
}

std::string GameFileSystem::whyNotFound(std::string_view name) const
{
    if (!lookableGamePath(name))
        return {};
    const std::string relative = slashes(name);
    for (const auto& place : places_) {
        if (place.folder.empty())
            continue;
        const std::string path = joinPath(place.folder, relative);
        std::error_code error;
        const auto link = fs::symlink_status(path, error);
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            return "it cannot be read: " + error.message();
        if (error || link.type() == fs::file_type::not_found)
            continue;
        const auto target = fs::status(path, error);
        if (error || target.type() == fs::file_type::not_found)
            return error && error != std::errc::no_such_file_or_directory
                ? "it cannot be read: " + error.message()
                : "it is a link to a file that does not exist";
        if (target.type() == fs::file_type::directory)
            return "it is a folder, not a file";
        return "it is not a regular file";
    }
    return {};
}

std::string GameFileSystem::read(std::string_view name, std::uint64_t maxBytes) const
{
    const auto file = find(name);
    if (!file)
        throw Error("Reading the game file", std::string(name), "the game has no such file");
    if (file->looseFile.empty()) {
        for (const auto& pk3 : pk3s_) {
            if (pk3.path() == file->pk3)
                return pk3.read(*pk3.find(file->name), maxBytes);
        }
    }
    if (file->size > maxBytes)
        throw Error("Reading the game file", file->looseFile,
                    "the file is larger than " + std::to_string(maxBytes) + " bytes");
    std::string bytes = readBytesPrefix(file->looseFile, static_cast<std::size_t>(maxBytes) + 1);
    if (bytes.size() > maxBytes)
        throw Error("Reading the game file", file->looseFile,
                    "the file is larger than " + std::to_string(maxBytes) + " bytes");
    return bytes;
}

std::string GameFileSystem::readPrefix(std::string_view name, std::size_t count) const
{
    const auto file = find(name);
    if (!file)
        throw Error("Reading the game file", std::string(name), "the game has no such file");
    if (file->looseFile.empty()) {
        for (const auto& pk3 : pk3s_) {
            if (pk3.path() == file->pk3)
                return pk3.readPrefix(*pk3.find(file->name), count);
        }
    }
    return readBytesPrefix(file->looseFile, count);
}

std::vector<std::string> GameFileSystem::listFiles(std::string_view folder, std::string_view extension) const
{
    std::vector<std::string> names;
    if (!folder.empty() && !lookableGamePath(folder))
        return names;
    std::unordered_set<std::string> seen;
    const auto add = [&](std::string_view name) {
        if (seen.insert(folded(name)).second)
            names.emplace_back(name);
    };

    // The engine's rules, quirks included: the folder's trailing separator is not compared but
    // counts in its depth, and any entry that starts with the folder's letters is compared.
    std::size_t pathLength = folder.size();
    if (pathLength > 0 && (folder.back() == '/' || folder.back() == '\\'))
        --pathLength;
    int pathDepth = 0;
    folderPart(folder, pathDepth);
    const bool foldersOnly = extension == "/";

    for (const auto& place : places_) {
        if (place.staged != kNoStage)
            continue; // no listing looks for a skin's own files
        if (place.folder.empty()) {
            const Pk3& pk3 = pk3s_[place.pk3];
            // Only names that start with the folder's letters are compared: one range of the
            // archive's sorted index, not every entry once per listing; taken in the archive's
            // own order, as the engine lists them.
            std::vector<std::size_t> candidates = pk3.withPrefix(folder.substr(0, pathLength));
            std::sort(candidates.begin(), candidates.end());
            for (const std::size_t i : candidates) {
                const std::string_view name = pk3.name(i);
                int depth = 0;
                const std::size_t length = folderPart(name, depth);
                if (depth - pathDepth > 2 || pathLength > length ||
                    compareGamePaths(name.substr(0, pathLength), folder.substr(0, pathLength)) != 0)
                    continue;
                if (!endsWithIgnoringCase(name, extension))
                    continue;
                add(name.substr(pathLength ? pathLength + 1 : 0));
            }
        } else {
            for (const auto& entry : looseEntries(joinPath(place.folder, slashes(folder)))) {
                if (entry.folder != foldersOnly)
                    continue;
                if (!foldersOnly && !endsWithIgnoringCase(entry.name, extension))
                    continue;
                add(entry.name);
            }
        }
    }
    return names;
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
    const std::string playersPrefix = playerModelPath("");
    for (const auto& place : places_) {
        if (place.staged != kNoStage)
            continue; // files of a model the game has
        if (place.folder.empty()) {
            const Pk3& pk3 = pk3s_[place.pk3];
            for (const std::size_t entry : pk3.withPrefix(playersPrefix)) {
                const std::string_view rest = pk3.name(entry).substr(playersPrefix.size());
                const std::size_t end = rest.find_first_of("/\\");
                if (end != std::string_view::npos && end > 0)
                    add(rest.substr(0, end), "");
            }
        } else {
            const std::string players = joinPath(place.folder, kPlayerModelsFolder);
            for (const auto& entry : looseEntries(players)) {
                if (entry.folder)
                    add(entry.name, joinPath(players, entry.name));
            }
        }
    }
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
    std::size_t bytes = sizeof(*this) + places_.capacity() * sizeof(Place) + pk3s_.capacity() * sizeof(Pk3);
    for (const auto& pk3 : pk3s_)
        bytes += pk3.bytesHeld() - sizeof(Pk3);
    for (const auto& place : places_)
        bytes += place.folder.capacity();
    for (const auto& stage : stages_) {
        bytes += sizeof(stage) + stage.pk3.capacity() + stage.names.capacity() * sizeof(std::string);
        for (const auto& name : stage.names)
            bytes += name.capacity();
    }
    for (const auto& folder : folders_)
        bytes += sizeof(folder) + folder.capacity();
    return bytes;
}

ShaderIndex readShaderIndex(const GameFileSystem& game, const WarningSink& warn)
{
    ShaderIndex index;
    for (const std::string& name : game.listFiles("scripts", ".shader")) {
        const std::string path = "scripts/" + name;
        const auto found = game.find(path);
        if (!found)
            continue;
        if (found->size > kMaxShaderScriptBytes) {
            const std::string reason = std::to_string(found->size) + " bytes, over the "
                + std::to_string(kMaxShaderScriptBytes >> 20) + " MB a shader script may have";
            index.skip(path, reason);
            if (warn)
                warn("Skipping " + path + ": " + reason);
            else
                warnOnStandardError("Skipping " + path + ": " + reason);
            continue;
        }
        try {
            index.add(path, game.read(path, kMaxShaderScriptBytes));
        } catch (const Error&) {
            // The engine skips a script it cannot read.
        }
    }
    return index;
}

} // namespace fl
