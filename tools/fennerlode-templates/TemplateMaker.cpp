#include "fennerlode-templates/TemplateMaker.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "base/TableSize.h"
#include "fennerlode-templates/Md3Reader.h"

#include <algorithm>
#include <ostream>
#include <set>

namespace fl {

namespace {

const char* const kStandardParts[] = {"head", "upper", "lower"};
constexpr std::string_view kDefaultSkinSuffix = "_default.skin";
// Far above any player model or skin file: a larger file is refused before it is read.
constexpr std::size_t kMaxModelFileSize = 64u << 20;

[[noreturn]] void refuse(const std::string& model, const std::string& reason)
{
    throw Error("Making the template", "models/players/" + model, reason);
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
        const auto* found = std::find(std::begin(kStandardParts), std::end(kStandardParts), part);
        return found - std::begin(kStandardParts);
    };
    std::stable_sort(parts.begin(), parts.end(), [&](const std::string& a, const std::string& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
}

// The stored name of the entry of folder that is name, matched ignoring case (an exact match
// first), or empty text. Special files and links to nothing count too, so that reading them
// reports what they are instead of the part going unnoticed.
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

std::vector<ModelPart> partsFromSkins(const std::string& folder)
{
    const std::vector<std::string> entries = listNonFolders(folder);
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
        // The game asks for the lower-case name; findFile prefers that spelling when both exist.
        part.source = findPartFile(entries, name + std::string(kDefaultSkinSuffix));
        part.entries = readSkinText(readBytesAtMost(joinPath(folder, part.source), kMaxModelFileSize));
        parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<ModelPart> partsFromModels(const std::string& folder)
{
    const std::vector<std::string> entries = listNonFolders(folder);
    std::vector<ModelPart> parts;
    std::string missing;
    for (const char* name : kStandardParts) {
        const std::string file = findPartFile(entries, std::string(name) + ".md3");
        if (file.empty()) {
            missing = std::string(name) + ".md3";
            continue;
        }
        const std::string path = joinPath(folder, file);
        const Md3Names names = readMd3Names(readBytesAtMost(path, kMaxModelFileSize), path);
        ModelPart part;
        part.name = name;
        part.source = file;
        part.fromModel = true;
        // A .skin file cannot give a path to a surface without a name or with "tag_" in it (read
        // as a tag), and a tag without "tag_" would read as a surface: such names get no line.
        for (const auto& surface : names.surfaces) {
            if (!surface.empty() && surface.find("tag_") == std::string::npos)
                part.entries.push_back({surface, {}, false});
        }
        for (const auto& tag : names.tags) {
            if (tag.find("tag_") != std::string::npos)
                part.entries.push_back({tag, {}, true});
        }
        parts.push_back(std::move(part));
    }
    if (!parts.empty() && !missing.empty())
        throw Error("Reading the model", joinPath(folder, missing), "the model has no " + missing);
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

std::string listing(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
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

} // namespace

std::vector<ModelPart> readModelParts(const std::string& modelFolder)
{
    auto parts = partsFromSkins(modelFolder);
    if (parts.empty())
        parts = partsFromModels(modelFolder);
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
    std::vector<std::string> sources;
    for (const auto& part : parts) {
        if (part.name.empty() || !isPrintable(part.name))
            refuse(model, "the part name of " + part.source + " is not plain ASCII");
        codes.push_back(partCode(part.name, used));
        used.insert(codes.back());
        sources.push_back(part.source);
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
                    const std::string own = "models/players/" + model + "/";
                    added.what = "replaces " + (equalsIgnoringCase(entry.shader.substr(0, own.size()), own)
                        ? entry.shader.substr(own.size()) : entry.shader);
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
    lines.push_back("// " + model + ": made by fennerlode-templates from " + listing(sources));
    for (std::size_t k = 0; k < parts.size(); ++k)
        lines.push_back(":" + codes[k] + parts[k].name);
    for (const auto& image : images)
        lines.push_back("#" + image.code + listing(image.parts) + " (" + image.what + ")");
    const std::string folder = "models/players/" + model + "/";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const ModelPart& part = parts[k];
        for (const auto& entry : part.entries) {
            const std::string surface = token(model, part, entry.surface);
            if (entry.tag) {
                lines.push_back(codes[k] + "--" + surface + ",");
            } else if (wearsImage(part, entry)) {
                const std::string key = imageKey(part, entry);
                const auto image = std::find_if(images.begin(), images.end(), [&](const Image& i) { return i.key == key; });
                lines.push_back(codes[k] + image->code + surface + "," + folder);
            } else if (!entry.shader.empty()) {
                lines.push_back(codes[k] + "--" + surface + "," + token(model, part, entry.shader));
            }
            // A surface whose path is missing gets the game's default shader, just as a surface
            // the skin does not name: it needs no line, and an empty path would take the next
            // line's surface as its path.
        }
    }
    return lines;
}

TemplateResult makeModelTemplate(const std::string& gameFolder, const std::string& model,
                                 const std::string& cfgFolder, bool force)
{
    const std::string existing = findFile(joinPath(cfgFolder, model + ".cfg"));
    if (!existing.empty() && !force)
        return {TemplateOutcome::Kept, outcomeLine(model, "kept " + joinPath(cfgFolder, existing))};
    const std::string target = joinPath(cfgFolder, existing.empty() ? model + ".cfg" : existing);
    try {
        const auto parts = readModelParts(joinPath(gameFolder, "models", "players", model));
        if (parts.empty())
            return {TemplateOutcome::NotAModel,
                    outcomeLine(model, "skipped: no default skins and no head.md3, upper.md3, lower.md3 (not a player model)")};
        const auto lines = makeTemplateLines(model, parts);
        writeTextFile(target, lines);
        const auto images = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == '#'; });
        return {TemplateOutcome::Written,
                outcomeLine(model, "written " + target + " (" + counted(parts.size(), "part") + ", "
                                       + counted(static_cast<std::size_t>(images), "image") + ", from "
                                       + (parts[0].fromModel ? "the .md3 files" : "the default skins") + ")")};
    } catch (const Error& error) {
        return {TemplateOutcome::Failed, outcomeLine(model, "skipped: " + error.reason() + " (" + error.path() + ")")};
    }
}

int runTemplates(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const char* const usage = "usage: fennerlode-templates [--force] GAME_FOLDER [CFG_FOLDER]\n";
    bool force = false;
    std::vector<std::string> folders;
    for (const auto& arg : args) {
        if (arg == "--force") {
            force = true;
        } else if (arg == "--help" || arg == "-h") {
            out << usage;
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            err << "fennerlode-templates: unknown option " << arg << "\n" << usage;
            return 2;
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.empty() || folders.size() > 2) {
        err << usage;
        return 2;
    }
    const std::string& gameFolder = folders[0];
    const std::string cfgFolder = folders.size() > 1 ? folders[1] : "cfgfiles";

    std::vector<std::string> models;
    try {
        const std::string players = joinPath(gameFolder, "models", "players");
        if (!folderExists(players))
            throw Error("Reading the folder", players, "there is no such folder: is " + gameFolder + " the game folder?");
        models = listFolder(players, true);
        if (!folderExists(cfgFolder))
            createFolder(cfgFolder);
    } catch (const Error& error) {
        err << "fennerlode-templates: " << error.reason() << " (" << error.path() << ")\n";
        return 1;
    }

    int status = 0;
    for (const auto& model : models) {
        const TemplateResult result = makeModelTemplate(gameFolder, model, cfgFolder, force);
        out << result.line << "\n";
        if (result.outcome == TemplateOutcome::Failed)
            status = 1;
    }
    return status;
}

} // namespace fl
