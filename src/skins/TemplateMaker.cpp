#include "skins/TemplateMaker.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "base/TableSize.h"
#include "game/EngineRules.h"
#include "game/formats/Md3.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>

namespace fl {

namespace {

// The parts in the order of the template's lines.
constexpr std::array<BodyPart, 3> kStandardParts{BodyPart::Head, BodyPart::Upper, BodyPart::Lower};
constexpr std::string_view kDefaultSkinSuffix = "_default.skin";
// Far above any player model or skin file: a larger file is refused before it is read.
constexpr std::size_t kMaxModelFileSize = 64u << 20;

[[noreturn]] void refuse(const std::string& model, const std::string& reason)
{
    throw Error("Making the template", playerModelPath(model), reason);
}

std::string counted(std::size_t count, const std::string& what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

bool isPrintable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Head, upper and lower first, as the game loads them; any other part after them by name.
void sortParts(std::vector<std::string>& parts)
{
    const auto rank = [](const std::string& part) {
        const auto found = std::find_if(kStandardParts.begin(), kStandardParts.end(),
                                        [&](BodyPart standard) { return part == bodyPartName(standard); });
        return found - kStandardParts.begin();
    };
    std::stable_sort(parts.begin(), parts.end(), [&](const std::string& a, const std::string& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
}

// The stored name of the listed file that is name, matched ignoring case (an exact match
// first), or empty text.
std::string findPartFile(const std::vector<std::string>& entries, const std::string& name)
{
    if (std::find(entries.begin(), entries.end(), name) != entries.end())
        return name;
    std::vector<std::string> matches;
    for (const auto& entry : entries) {
        if (equalsIgnoringCase(entry, name))
            matches.push_back(entry);
    }
    return matches.empty() ? std::string() : *std::min_element(matches.begin(), matches.end());
}

// The files directly in the model's folder, loose and in PK3s.
std::vector<std::string> modelFiles(const GameFileSystem& game, const std::string& folder)
{
    std::vector<std::string> files;
    for (auto& name : game.listFiles(folder, "")) {
        if (!name.empty() && name.find('/') == std::string::npos)
            files.push_back(std::move(name));
    }
    return files;
}

struct ModelFile {
    std::string bytes;
    std::string path;  // for messages: the loose file, or the PK3 and its entry
    std::string place; // the loose folder or the PK3
};

ModelFile readModelFile(const GameFileSystem& game, const std::string& gamePath)
{
    if (const auto file = game.find(gamePath)) {
        if (file->inPk3())
            return {game.read(gamePath, kMaxModelFileSize), file->pk3 + "/" + file->entry, file->pk3};
        return {readBytesAtMost(file->looseFile, kMaxModelFileSize), file->looseFile, parentFolder(file->looseFile)};
    }
    // Listed but no file the game can read (a special file, a link to nothing): the platform's
    // bounded read says what it is without reading it.
    for (const auto& folder : game.folders()) {
        const std::string path = joinPath(folder, gamePath);
        std::error_code error;
        if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error) {
            readBytesAtMost(path, kMaxModelFileSize);
            throw Error("Reading the model", path, "the game cannot read it");
        }
    }
    throw Error("Reading the model", gamePath, "the game has no such file");
}

// A model folder the game lists nothing from may be one that cannot be read: say so, rather
// than call it no model.
void refuseUnreadableFolder(const GameFileSystem& game, const std::string& gamePath)
{
    for (const auto& place : game.folders()) {
        const std::string path = joinPath(place, gamePath);
        std::error_code error;
        if (!std::filesystem::is_directory(path, error))
            continue;
        const std::filesystem::directory_iterator probe(path, error);
        if (error)
            throw Error("Reading the model", path, "the model's folder cannot be read: " + error.message());
    }
}

std::vector<ModelPart> partsFromSkins(const GameFileSystem& game, const std::string& folder,
                                      const std::vector<std::string>& entries)
{
    std::vector<std::string> names;
    for (const auto& file : entries) {
        if (file.size() <= kDefaultSkinSuffix.size())
            continue;
        const std::string part = foldCase(file.substr(0, file.size() - kDefaultSkinSuffix.size()));
        if (equalsIgnoringCase(file.substr(part.size()), kDefaultSkinSuffix)
            && std::find(names.begin(), names.end(), part) == names.end())
            names.push_back(part);
    }
    sortParts(names);

    std::vector<ModelPart> parts;
    for (const auto& name : names) {
        ModelPart part;
        part.name = name;
        // The game asks for the lower-case name; findPartFile prefers that spelling when both exist.
        part.source = findPartFile(entries, name + std::string(kDefaultSkinSuffix));
        ModelFile file = readModelFile(game, folder + "/" + part.source);
        part.entries = readSkinText(file.bytes);
        part.place = std::move(file.place);
        parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<ModelPart> partsFromModels(const GameFileSystem& game, const std::string& folder,
                                       const std::vector<std::string>& entries)
{
    std::vector<ModelPart> parts;
    std::string missing;
    for (const BodyPart standard : kStandardParts) {
        const char* name = bodyPartName(standard);
        const std::string file = findPartFile(entries, std::string(name) + ".md3");
        if (file.empty()) {
            missing = std::string(name) + ".md3";
            continue;
        }
        const ModelFile read = readModelFile(game, folder + "/" + file);
        const Md3Model model = readMd3(read.bytes, read.path);
        ModelPart part;
        part.name = name;
        part.source = file;
        part.fromModel = true;
        part.place = read.place;
        // A .skin file cannot give a path to a surface without a name or with "tag_" in it (read
        // as a tag), and a tag without "tag_" would read as a surface: such names get no line.
        for (const auto& surface : model.surfaces) {
            if (!surface.name.empty() && surface.name.find("tag_") == std::string::npos)
                part.entries.push_back({surface.name, {}, false});
        }
        for (int t = 0; t < model.tagCount; ++t) {
            const std::string& tag = model.tags[static_cast<std::size_t>(t)].name;
            if (tag.find("tag_") != std::string::npos)
                part.entries.push_back({tag, {}, true});
        }
        parts.push_back(std::move(part));
    }
    if (!parts.empty() && !missing.empty())
        throw Error("Reading the model", folder + "/" + missing, "the model has no " + missing);
    return parts;
}

// The path of a texture without its extension, for comparing textures.
std::string textureKey(const std::string& shader)
{
    std::string key = foldCase(shader);
    const auto dot = key.rfind('.');
    if (dot != std::string::npos && key.find('/', dot) == std::string::npos)
        key.resize(dot);
    return key;
}

// A path names a texture; a bare word (null, nodraw) is a shader the skin author does not paint.
bool isTexture(const std::string& shader)
{
    return shader.find('/') != std::string::npos;
}

bool wearsImage(const ModelPart& part, const SkinEntry& entry)
{
    return !entry.tag && (part.fromModel || isTexture(entry.shader));
}

// Which image a surface wears: its texture, or for a part read from its .md3 the part's own
// image (an .md3 file name holds no "/", so it never equals a texture).
std::string imageKey(const ModelPart& part, const SkinEntry& entry)
{
    return part.fromModel ? foldCase(part.source) : textureKey(entry.shader);
}

std::string partCode(const std::string& name, const std::set<std::string>& used)
{
    // Letters and digits only: never "##" or "--", never a part, image or comment line.
    std::vector<std::string> candidates;
    if (name.size() >= 2 && isAlnum(name[0]) && isAlnum(name[1]))
        candidates.push_back(name.substr(0, 2));
    if (!name.empty() && isAlnum(name[0])) {
        for (char d = '1'; d <= '9'; ++d)
            candidates.push_back({name[0], d});
    }
    for (char c = 'p'; c <= 'z'; ++c) {
        for (char d = '0'; d <= '9'; ++d)
            candidates.push_back({c, d});
    }
    for (const auto& code : candidates) {
        if (!used.count(code))
            return code;
    }
    return {}; // unreachable with at most 16 parts
}

struct Image {
    std::string code;
    std::string key;
    std::string what; // the file it replaces, for the description
    std::vector<std::string> parts;
};

std::string token(const std::string& model, const ModelPart& part, const std::string& text)
{
    std::string written = skinToken(text);
    if (written.empty())
        refuse(model, part.source + " names \"" + text + "\", which a template cannot hold in ASCII");
    return written;
}

std::string outcomeLine(const std::string& model, const std::string& what)
{
    return model + ": " + what;
}

// The files the parts came from, by the place the game found them in, in part order:
// "head_default.skin and upper_default.skin in /x/pak0.pk3; lower_default.skin in /y/models/players/m".
std::string sourceText(const std::vector<ModelPart>& parts)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> places;
    for (const auto& part : parts) {
        auto place = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == part.place; });
        if (place == places.end()) {
            places.push_back({part.place, {}});
            place = places.end() - 1;
        }
        place->second.push_back(part.source);
    }
    std::string text;
    for (const auto& [place, files] : places) {
        if (!text.empty())
            text += "; ";
        text += listInWords(files);
        if (!place.empty())
            text += " in " + place;
    }
    // A folder name may hold line ends, which would break the comment into template lines.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c >= 0 && c < ' '; }, '?');
    return text;
}

// The mark that ends the first line of a template the program made: a checksum (64-bit FNV-1a)
// of all lines, the first one without its mark, each ended by a line feed.
const std::string kMarkStart = " [fl:";
const std::string kMadeBy = ": made by fennerlode-templates from ";
constexpr std::size_t kChecksumDigits = 16;

std::string checksumText(const std::vector<std::string>& lines)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&](unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ull;
    };
    for (const auto& line : lines) {
        for (const char c : line)
            add(static_cast<unsigned char>(c));
        add('\n');
    }
    static const char digits[] = "0123456789abcdef";
    std::string text(kChecksumDigits, '0');
    for (std::size_t i = kChecksumDigits; i-- > 0; hash >>= 4)
        text[i] = digits[hash & 0xf];
    return text;
}

} // namespace

std::vector<ModelPart> readModelParts(const GameFileSystem& game, const std::string& model)
{
    // The game takes the model name as one folder name.
    if (model.empty() || model.find_first_of("/\\") != std::string::npos || !lookableGamePath(model))
        throw Error("Making the template", model, "it is a folder inside a model, not a model");
    const std::string folder = playerModelPath(model);
    const std::vector<std::string> entries = modelFiles(game, folder);
    auto parts = partsFromSkins(game, folder, entries);
    if (parts.empty())
        parts = partsFromModels(game, folder, entries);
    if (parts.empty())
        refuseUnreadableFolder(game, folder);
    return parts;
}

std::vector<std::string> makeTemplateLines(const std::string& model, const std::vector<ModelPart>& parts)
{
    if (skinToken(model) != model || model.find('"') != std::string::npos)
        refuse(model, "the folder name cannot stand in a path of a .skin file");
    if (parts.size() > static_cast<std::size_t>(kTableSize))
        refuse(model, "it has more than 16 parts");

    std::vector<std::string> codes;
    std::set<std::string> used;
    std::vector<Image> images;
    for (const auto& part : parts) {
        if (part.name.empty() || !isPrintable(part.name))
            refuse(model, "the part name of " + part.source + " is not plain ASCII");
        codes.push_back(partCode(part.name, used));
        used.insert(codes.back());
        for (const auto& entry : part.entries) {
            if (!wearsImage(part, entry))
                continue;
            const std::string key = imageKey(part, entry);
            auto image = std::find_if(images.begin(), images.end(), [&](const Image& i) { return i.key == key; });
            if (image == images.end()) {
                if (images.size() == static_cast<std::size_t>(kTableSize))
                    refuse(model, "its default skins name more than 16 textures");
                Image added;
                added.code = (images.size() < 9 ? "0" : "") + std::to_string(images.size() + 1);
                added.key = key;
                if (part.fromModel) {
                    added.what = "all surfaces of " + part.source;
                } else {
                    // A texture of the model's own folder is named by its file name alone.
                    const std::string own = playerModelPath(model) + "/";
                    added.what =
                        "replaces "
                        + (equalsIgnoringCase(entry.shader.substr(0, own.size()), own) ? entry.shader.substr(own.size())
                                                                                       : entry.shader);
                    if (!isPrintable(added.what))
                        refuse(model, part.source + " names a texture that is not plain ASCII");
                }
                images.push_back(std::move(added));
                image = images.end() - 1;
            }
            if (std::find(image->parts.begin(), image->parts.end(), part.name) == image->parts.end())
                image->parts.push_back(part.name);
        }
    }

    std::vector<std::string> lines;
    lines.push_back("// " + model + kMadeBy + sourceText(parts));
    for (std::size_t k = 0; k < parts.size(); ++k)
        lines.push_back(":" + codes[k] + parts[k].name);
    for (const auto& image : images)
        lines.push_back("#" + image.code + listInWords(image.parts) + " (" + image.what + ")");
    const std::string folder = playerModelPath(model) + "/";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const ModelPart& part = parts[k];
        for (const auto& entry : part.entries) {
            const std::string surface = token(model, part, entry.surface);
            if (entry.tag) {
                lines.push_back(codes[k] + "--" + surface + ",");
            } else if (wearsImage(part, entry)) {
                const std::string key = imageKey(part, entry);
                const auto image =
                    std::find_if(images.begin(), images.end(), [&](const Image& i) { return i.key == key; });
                lines.push_back(codes[k] + image->code + surface + "," + folder);
            } else if (!entry.shader.empty()) {
                lines.push_back(codes[k] + "--" + surface + "," + token(model, part, entry.shader));
            }
            // A surface whose path is missing gets the game's default shader, just as a surface
            // the skin does not name: it needs no line, and an empty path would take the next
            // line's surface as its path.
        }
    }
    lines[0] += kMarkStart + checksumText(lines) + "]";
    return lines;
}

bool isProgramMade(const std::vector<std::string>& lines, const std::string& model)
{
    if (lines.empty())
        return false;
    const std::string& first = lines[0];
    const std::size_t size = kMarkStart.size() + kChecksumDigits + 1;
    if (first.size() < size + 2 || first.compare(0, 2, "//") != 0 || first.back() != ']'
        || first.compare(first.size() - size, kMarkStart.size(), kMarkStart) != 0)
        return false;
    // The checksum holds for a copy too: the model it was made for must be this one.
    const std::string named = "// " + model + kMadeBy;
    if (first.size() < named.size() || !equalsIgnoringCase(std::string_view(first).substr(0, named.size()), named))
        return false;
    std::vector<std::string> unmarked = lines;
    unmarked[0].resize(first.size() - size);
    return checksumText(unmarked) == first.substr(first.size() - 1 - kChecksumDigits, kChecksumDigits);
}

TemplateFolder::TemplateFolder(std::string folder)
    : folder_(std::move(folder))
{
    if (!folderExists(folder_))
        return;
    try {
        // Sorted ignoring case, each spelling in byte order: the first of a folded name is the
        // one the platform layer's case-blind match takes.
        for (auto& name : listFolder(folder_, false))
            add(name);
    } catch (const Error&) {
        // An unreadable folder shows when a template is read or written there.
    }
}

std::string TemplateFolder::find(const std::string& model) const
{
    const std::string name = model + ".cfg";
    if (names_.count(name))
        return name;
    const auto found = byFoldedName_.find(foldCase(name));
    return found == byFoldedName_.end() ? std::string() : found->second;
}

void TemplateFolder::add(const std::string& name)
{
    names_.insert(name);
    byFoldedName_.emplace(foldCase(name), name);
}

TemplateResult makeModelTemplate(const GameFileSystem& game, const std::string& model, const std::string& cfgFolder,
                                 bool force)
{
    TemplateFolder templates(cfgFolder);
    return makeModelTemplate(game, model, templates, force);
}

TemplateResult makeModelTemplate(const GameFileSystem& game, const std::string& model, TemplateFolder& templates,
                                 bool force)
{
    TemplateResult result;
    const std::string& cfgFolder = templates.path();
    const std::string existing = templates.find(model);
    const std::string target = joinPath(cfgFolder, existing.empty() ? model + ".cfg" : existing);
    std::vector<std::string> old;
    if (!existing.empty()) {
        result.path = target;
        try {
            old = readLines(target);
        } catch (const Error&) {
            // Unreadable: whoever put it there decides about it.
        }
        if (!force && !isProgramMade(old, model)) {
            result.outcome = TemplateOutcome::Kept;
            result.line = outcomeLine(model, "kept " + target);
            return result;
        }
    }
    try {
        const auto parts = readModelParts(game, model);
        if (parts.empty()) {
            result.outcome = TemplateOutcome::NotAModel;
            result.reason = "no default skins and no head.md3, upper.md3, lower.md3 (not a player model)";
            result.line = outcomeLine(model, "skipped: " + result.reason);
            return result;
        }
        const auto lines = makeTemplateLines(model, parts);
        const auto images = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == '#'; });
        const std::string what = " (" + counted(parts.size(), "part") + ", "
                                 + counted(static_cast<std::size_t>(images), "image") + ", from "
                                 + (parts[0].fromModel ? "the .md3 files" : "the default skins") + ")";
        if (!existing.empty() && !force && lines == old) {
            result.outcome = TemplateOutcome::Kept;
            result.line = outcomeLine(model, "kept " + target + " (made from the same files)");
            return result;
        }
        if (!folderExists(cfgFolder))
            createFolder(cfgFolder);
        // The listing says which spelling is there: the folder is not read again for it.
        writeTextFileAsStored(joinPath(resolvePath(cfgFolder), existing.empty() ? model + ".cfg" : existing), lines);
        if (existing.empty())
            templates.add(model + ".cfg");
        result.outcome = existing.empty() ? TemplateOutcome::Written : TemplateOutcome::Renewed;
        result.path = target;
        result.line = outcomeLine(model, (existing.empty() ? "written " : "made anew ") + target + what);
    } catch (const Error& error) {
        result.outcome = TemplateOutcome::Failed;
        result.reason = error.reason() + " (" + error.path() + ")";
        result.line = outcomeLine(model, "skipped: " + result.reason);
    }
    return result;
}

TemplateResult templateOnDemand(const std::string& gameFolder, const Machine& machine, const std::string& model,
                                const std::string& cfgFolder, WarningSink warn)
{
    try {
        return makeModelTemplate(GameFileSystem::open(gameFolder, machine, std::move(warn)), model, cfgFolder, false);
    } catch (const Error& error) {
        TemplateResult result;
        result.reason = error.reason() + " (" + error.path() + ")";
        result.line = outcomeLine(model, "skipped: " + result.reason);
        return result;
    }
}

bool hasModelFiles(const GameFileSystem& game, const std::string& model)
{
    const std::string folder = playerModelPath(model);
    if (std::any_of(kStandardParts.begin(), kStandardParts.end(),
                    [&](BodyPart part) { return game.exists(folder + "/" + bodyPartName(part) + ".md3"); }))
        return true;
    const auto skins = game.listFiles(folder, ".skin");
    return std::any_of(skins.begin(), skins.end(), [](const std::string& file) {
        return file.find('/') == std::string::npos && file.size() > kDefaultSkinSuffix.size()
               && equalsIgnoringCase(file.substr(file.size() - kDefaultSkinSuffix.size()), kDefaultSkinSuffix);
    });
}

} // namespace fl
