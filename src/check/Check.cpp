/*
 * Checks a skin for one player model the way the game would load it, and collects findings that
 * say what the game does and how to fix it. checkSkin first checks the skin name. It then makes
 * sure the model has at least one part, checks each part's .skin file and every image or shader
 * that file names, checks the icon and the red and blue team variants, warns once about loose
 * files, and finally checks the bot. A SkinChecker removes duplicate images within one check. A
 * CheckCache passed in from outside keeps model surfaces, default skins, the full shader index and
 * image results across several checks. checkPart must find a .skin file before the first image is
 * checked, because that sets the place that ownShaders() searches.
 */
#include "check/Check.h"
#include "check/CheckCommon.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/Md3.h"
#include "game/formats/Shader.h"
#include "game/formats/ShaderEffects.h"
#include "game/formats/Skin.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace fl {

namespace {

// Upper bounds passed to game.read: 1 MiB for a .skin text and 32 MiB for an md3. A read that hits
// its bound becomes a read error, not a truncated text.
constexpr std::uint64_t kMaxSkinBytes = 1u << 20;
constexpr std::uint64_t kMaxModelBytes = 32u << 20;

// The surfaces the engine draws for one part: named as it names them, those with vertices only;
// nothing when the part is missing.
CheckCache::Part modelSurfaces(const GameFileSystem& game, const std::string& md3Path)
{
    // The surfaces optional stays empty only when the md3 does not exist. It is set before the
    // read, so a part that exists but cannot be parsed still counts as present (for hasModel) and
    // carries its error text instead.
    CheckCache::Part part;
    if (!game.exists(md3Path))
        return part;
    part.surfaces.emplace();
    try {
        const Md3Model model = readMd3(game.read(md3Path, kMaxModelBytes), md3Path);
        for (const auto& surface : model.surfaces) {
            // A surface with no vertices is left out. The engine draws nothing for it, so a skin
            // need not name it and naming it draws no warning.
            if (surface.vertexCount > 0)
                part.surfaces->insert(surface.name);
        }
    } catch (const Error& e) {
        part.error = e.reason();
    }
    return part;
}

// The surfaces a .skin file names with a value; the engine's reading, but a line that ends after
// "surface," is taken as the author meant it (the engine would take the next name as its value).
struct ReadSkin {
    // Every entry the engine would take from the text, with entries that have an empty value
    // removed.
    std::vector<SkinEntry> entries;
    // Surface names from lines that end right after "surface,". Each is reported once as an error
    // and is not also reported as unnamed.
    std::vector<std::string> emptyValues;
};

// Lines at any length (the platform layer's splitLines refuses very long ones).
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Splits at every '\r' and at every '\n', so "a\r\nb" gives "a", "", "b". A last line with no
    // line ending is kept, and a final line ending adds no empty line.
    while (start < text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ReadSkin readSkin(std::string_view text)
{
    // The text is read line by line first, so that a line ending after its comma stays on its own
    // line and does not take the next line's name as its value.
    ReadSkin skin;
    const auto lines = linesOf(text);
    for (const std::string_view line : lines) {
        for (auto& entry : readSkinText(line)) {
            if (!entry.tag && entry.shader.empty())
                skin.emptyValues.push_back(entry.surface);
        }
    }
    // When no line has an empty value, the whole text is read in one go. That matches the engine
    // exactly, including any reading that runs across line breaks.
    if (skin.emptyValues.empty()) {
        skin.entries = readSkinText(text);
        return skin;
    }
    // Otherwise each line is read again, and only tags and entries with a value are kept. The next
    // surface name therefore stays a surface and is not used as an image.
    for (const std::string_view line : lines) {
        for (auto& entry : readSkinText(line)) {
            if (entry.tag || !entry.shader.empty())
                skin.entries.push_back(std::move(entry));
        }
    }
    return skin;
}

std::set<std::string> namedSurfaces(const std::vector<SkinEntry>& entries)
{
    // Names are case-folded and tags are left out, so only drawable surfaces are compared against
    // the model.
    std::set<std::string> names;
    for (const auto& entry : entries) {
        if (!entry.tag)
            names.insert(foldCase(entry.surface));
    }
    return names;
}

// Holds the findings for one model and skin. Its sets make sure each image and each stage image is
// judged once per check. Its CheckCache may outlive it and be shared across checks.
class SkinChecker {
public:
    SkinChecker(const GameFileSystem& game, std::string_view model, CheckCache& cache)
        : game_(game)
        , folder_(playerModelPath(model))
        , cache_(cache)
    {
    }

    // One part's .skin file at a game path, against the part's md3 and the model's default skin.
    void checkPart(const std::string& part, const std::string& skinPath)
    {
        const auto& surfaces = partSurfaces(part);
        // An empty optional means this part's md3 does not exist. checkSkin only gets here after
        // hasModel found at least one part, so a missing part is not an error.
        if (!surfaces)
            return; // the model has no such part
        const auto found = game_.find(skinPath);
        if (found) {
            noteLoose(*found, {skinPath});
            // The first .skin file found fixes where the skin lives (its PK3 or game folder).
            // ownShaders() reads this once, when it first builds its index.
            if (skinPlace_.empty())
                skinPlace_ = placeOf(*found);
        }
        if (!found) {
            // whyNotFound gives an empty text for a file that is simply absent, and a reason for a
            // file that exists but cannot be used.
            const std::string why = game_.whyNotFound(skinPath);
            findings_.error(skinPath,
                            "the " + part + " part's .skin file "
                                + (why.empty() ? "is missing" : "cannot be used (" + why + ")")
                                + ": the game cannot load the skin and shows another",
                            "write " + skinPath);
            return;
        }
        std::string text;
        try {
            text = game_.read(skinPath, kMaxSkinBytes);
        } catch (const Error& e) {
            findings_.error(skinPath, "the .skin file cannot be read: " + e.reason(), "write it again");
            return;
        }
        const ReadSkin skin = readSkin(text);
        for (const auto& surface : skin.emptyValues)
            findings_.error(skinPath,
                            "the surface " + surface
                                + " has no image after its comma: the engine takes the next name as its "
                                  "image and the part is not drawn",
                            "write the image path after \"" + surface + ",\"");
        const std::set<std::string> named = namedSurfaces(skin.entries);
        // The file is refused only when it names nothing at all. A file whose only entries have
        // empty values has already been reported above.
        if (named.empty() && skin.emptyValues.empty()) {
            findings_.error(skinPath, "the .skin file names no surface: the engine refuses it and shows another skin",
                            "name every surface of the model with its image");
            return;
        }
        // This is null when the model has no default skin for the part or it cannot be read. In
        // that case every unnamed surface is an error.
        const std::set<std::string>* defaults = defaultSurfaces(part);
        const std::set<std::string> empty(skin.emptyValues.begin(), skin.emptyValues.end());
        for (const auto& surface : *surfaces) {
            if (named.count(surface) || empty.count(foldCase(surface)))
                continue;
            // A surface that the model's own default skin also leaves unnamed is only a warning,
            // since the model is built to look that way. Any other unnamed surface is an error.
            if (defaults && !defaults->count(surface))
                findings_.warning(skinPath,
                                  "the surface " + surface
                                      + " is not named, as in the model's own default skin: "
                                        "it is drawn with the engine's default texture",
                                  "add \"" + surface + ",<image>\" if the surface should be painted");
            else
                findings_.error(skinPath,
                                "the surface " + surface
                                    + " is not named: it is drawn with the engine's grey default texture",
                                "add \"" + surface + ",<image>\"");
        }
        // Names from the .skin file that the md3 lacks are only warnings, because the engine skips
        // them. The message lists the part's real surfaces to help correct a misspelling.
        for (const auto& surface : named) {
            if (!surfaces->count(surface))
                findings_.warning(
                    skinPath, "the name " + surface + " is no surface of the " + part + " part: the engine ignores it",
                    "correct the name; the part's surfaces are " + joined(*surfaces));
        }
        // Only surface entries with a value name an image or shader. Tags are skipped.
        for (const auto& entry : skin.entries) {
            if (!entry.tag && !entry.shader.empty())
                checkImagePath(entry.shader);
        }
    }

    void checkImagePath(const std::string& path)
    {
        // Case-folded, so "Skin/A.tga" and "skin/a.tga" are checked once between them, over all
        // parts and team variants of the check.
        if (!checkedImages_.insert(foldCase(path)).second)
            return;
        // The engine looks for a shader of the name first (the name without its extension), and
        // only without one for an image: the skin's own shader scripts may give its images
        // effects. The game's other scripts are read only for a name that no image answers,
        // which keeps a check fast: they define the model's own textures, not the skin's.
        if (const auto script = ownShaders().scriptOf(path)) {
            // A shader found in the skin's own scripts takes the place of the image. Its stages
            // are judged instead, and the plain image is never looked up.
            checkShader(path, *script);
            return;
        }
        const auto found = game_.findImage(path);
        if (!found) {
            // The full shader index is consulted only when no image exists under the path. A name
            // that an image answers is checked as an image.
            if (const auto script = shaders().scriptOf(path)) {
                checkShader(path, *script);
                return;
            }
        }
        // A path that neither an image nor a shader answers is still passed to checkImage, which
        // reports it as missing.
        if (found)
            noteLoose(*found, imageCandidates(path));
        findings_.add(checkImage(game_, path, cache_.images));
    }

    // A shader as the renderer parses it: a definition it refuses, or a stage image it cannot
    // find, makes it draw the surface with its default shader instead.
    void checkShader(const std::string& path, const std::string& script)
    {
        std::optional<ShaderEffects> shader;
        try {
            // The script counts as a loose file only when no PK3 holds it too.
            if (const auto found = game_.find(script))
                noteLoose(*found, {script});
            shader = findShaderEffects(game_.read(script, kMaxShaderScriptBytes), path);
        } catch (const Error& e) {
            findings_.error(script, "the shader script cannot be read: " + e.reason(), "write it again");
            return;
        }
        // findShaderEffects gave no shader for this name, so there is nothing further to judge.
        if (!shader)
            return;
        const std::string name = shaderLookupName(path);
        if (!shader->refusal.empty()) {
            findings_.error(script,
                            "the engine cannot read the shader " + name + " (" + shader->refusal
                                + "): it draws the surface with its default image",
                            "mend the shader's text");
            return;
        }
        for (const auto& stage : shader->stages) {
            for (const auto& image : stage.images) {
                // Built-in images need no file. Stage images are removed from duplicates across
                // all shaders of the check, separately from the surface images.
                if (isBuiltinImage(image) || !checkedStageImages_.insert(foldCase(image)).second)
                    continue;
                const auto found = game_.findImage(image);
                if (!found) {
                    findings_.error(
                        image,
                        "no image is found for a stage of the shader " + name + " (" + script
                            + "): the engine refuses the shader and draws the surface with its default image",
                        "add the image, or correct its path in the shader");
                    continue;
                }
                // A stage image is noted as loose under every name the engine tries for it. A PK3
                // copy under any of those names keeps it from being counted.
                noteLoose(*found, imageCandidates(image));
                findings_.add(checkImage(game_, image, cache_.images));
            }
        }
    }

    void checkIcon(const std::string& icon)
    {
        if (const auto found = game_.find(icon))
            noteLoose(*found, {icon});
        findings_.add(checkIconFile(game_, icon, cache_.images));
    }

    // The skin's files that lie loose in a game folder, the first of them named.
    std::size_t looseCount() const { return looseCount_; }
    const std::string& firstLoose() const { return firstLoose_; }

    bool hasModel()
    {
        // Each part is looked up even after one is found. This is why the operand order puts `||
        // any` last: every part's read error gets reported and cached.
        bool any = false;
        for (const BodyPart part : kBodyParts)
            any = partSurfaces(bodyPartName(part)).has_value() || any;
        return any;
    }

    Findings& findings() { return findings_; }

private:
    // A loose file that a PK3 also holds (under any of the names the engine tries) is found on a
    // pure server too.
    void noteLoose(const GameFile& file, const std::vector<std::string>& names)
    {
        // Files found inside a PK3 never count. A loose file counts once per call, so the same
        // file noted twice counts twice.
        if (!file.loose())
            return;
        for (const auto& name : names) {
            if (game_.findPacked(name))
                return;
        }
        // The first loose file counted is the one the warning names. The others only add to the
        // count.
        if (looseCount_++ == 0)
            firstLoose_ = file.name;
    }

    const std::optional<std::set<std::string>>& partSurfaces(const std::string& part)
    {
        const std::string path = folder_ + "/" + part + ".md3";
        // Keyed by the md3's game path in the shared cache, so each model part is parsed once per
        // cache.
        auto cached = cache_.parts.find(path);
        if (cached == cache_.parts.end())
            cached = cache_.parts.emplace(path, modelSurfaces(game_, path)).first;
        if (!cached->second.error.empty()) {
            findings_.error(path, "the model's part cannot be read: " + cached->second.error, "reinstall the model");
            // The read error is cleared once it is reported. Later checks that share the cache see
            // the part with no error and do not repeat it.
            cached->second.error.clear(); // said once for the run
        }
        return cached->second.surfaces;
    }

    const std::set<std::string>* defaultSurfaces(const std::string& part)
    {
        const std::string path = folder_ + "/" + skinFileName(part, "default");
        auto cached = cache_.defaultSkins.find(path);
        if (cached == cache_.defaultSkins.end()) {
            // Stays empty when the default skin is missing or cannot be read. That result is
            // cached too, so the file is not tried again.
            std::optional<std::set<std::string>> names;
            try {
                if (game_.exists(path))
                    names = namedSurfaces(readSkin(game_.read(path, kMaxSkinBytes)).entries);
            } catch (const Error&) {
            }
            cached = cache_.defaultSkins.emplace(path, std::move(names)).first;
        }
        return cached->second ? &*cached->second : nullptr;
    }

    // The PK3 or the game folder a game file was found in.
    static std::string placeOf(const GameFile& file)
    {
        // For a loose file, the game path is cut from the end of the disk path to leave the game
        // folder. For example, "/g/baseq3/models/a.skin" with name "models/a.skin" gives
        // "/g/baseq3/". If the path is shorter than the name, it is used whole.
        if (file.inPk3())
            return file.pk3;
        return file.looseFile.size() >= file.name.size()
                   ? file.looseFile.substr(0, file.looseFile.size() - file.name.size())
                   : file.looseFile;
    }

    // The shader scripts that lie where the skin's .skin files lie (its PK3, or its game folder).
    const ShaderIndex& ownShaders()
    {
        // Built once per checker on first use. Scripts are kept only if they share skinPlace_ and
        // are within the size bound. If no .skin file was found, skinPlace_ is empty and the index
        // stays empty.
        if (!ownShaders_) {
            ownShaders_ = std::make_unique<ShaderIndex>();
            for (const std::string& name : game_.listFiles("scripts", ".shader")) {
                const std::string path = "scripts/" + name;
                const auto found = game_.find(path);
                if (!found || skinPlace_.empty() || placeOf(*found) != skinPlace_
                    || found->size > kMaxShaderScriptBytes)
                    continue;
                try {
                    ownShaders_->add(path, game_.read(path, kMaxShaderScriptBytes));
                } catch (const Error&) {
                    // The full index says what cannot be read.
                }
            }
        }
        return *ownShaders_;
    }

    const ShaderIndex& shaders()
    {
        // The full index is built once per cache. Its skipped scripts are reported only by the
        // check that builds it. Lines come as "path: reason" and are split at the first ": ".
        if (!cache_.shaders) {
            // A script the index leaves out is told once for the run.
            cache_.shaders = std::make_unique<ShaderIndex>(readShaderIndex(game_, [](const std::string&) {}));
            for (const auto& line : cache_.shaders->skippedScripts()) {
                const auto colon = line.find(": ");
                findings_.warning(
                    line.substr(0, colon),
                    "the shader script is left out (" + line.substr(colon + 2)
                        + "): the checker does not read it, and the game may run out of memory loading it",
                    "make the script smaller, or leave it out of the game folder");
            }
        }
        return *cache_.shaders;
    }

    static std::string joined(const std::set<std::string>& names)
    {
        std::string text;
        for (const auto& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    }

    const GameFileSystem& game_;
    std::string folder_;
    CheckCache& cache_;
    Findings findings_;
    std::set<std::string> checkedImages_;
    std::set<std::string> checkedStageImages_;
    std::string skinPlace_;
    std::unique_ptr<ShaderIndex> ownShaders_;
    std::size_t looseCount_ = 0;
    std::string firstLoose_;
};

// A pure server (sv_pure 1, the default, and /devmap starts one too) lets the game read no loose
// file but configs, menus and demos: a loose skin falls back to the default skin there.
void warnOfLooseFiles(SkinChecker& checker, std::string_view model, const std::string& skin)
{
    // No warning when nothing loose was counted. With 3 files the text reads "<first> and 2 more".
    const std::size_t count = checker.looseCount();
    if (count == 0)
        return;
    checker.findings().warning(
        std::string(model) + "/" + skin,
        "the skin's files lie loose in the game folder (" + checker.firstLoose()
            + (count > 1 ? " and " + std::to_string(count - 1) + " more" : std::string())
            + "): a pure server (sv_pure 1, the default, also for /devmap) reads no loose files, "
              "and the game shows the default skin",
        "pack it into a PK3 to use it online");
}

} // namespace

bool hasErrors(const std::vector<Finding>& findings)
{
    // Warnings alone never make this true.
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string findingLine(const Finding& finding)
{
    // The rule and the fix are separated by an em dash.
    return std::string(finding.severity == Severity::Error ? "error: " : "warning: ") + finding.file + ": "
           + finding.rule + " \u2014 " + finding.fix;
}

std::size_t longestSkinName(std::string_view model)
{
    // This is the path length with an empty skin name. For example, with a fixed part of 32
    // characters and kMaxGamePath at 63, 31 characters are left for the name.
    const std::size_t fixed =
        playerModelPath(model).size() + 1 + skinFileName(bodyPartName(BodyPart::Upper), "").size();
    // Gives 0 instead of wrapping below zero when the model path alone leaves no room.
    return fixed >= kMaxGamePath ? 0 : kMaxGamePath - fixed;
}

std::vector<Finding> checkSkinName(std::string_view model, std::string_view skin)
{
    Findings findings;
    const std::string file = std::string(model) + "/" + std::string(skin);
    // An empty name is reported alone. The character and length rules are not run on it.
    if (skin.empty()) {
        findings.error(file, "the skin has no name", "name the skin");
        return findings.list;
    }
    struct Rule {
        bool (*test)(unsigned char);
        const char* what;
    };
    static const Rule rules[] = {
        {[](unsigned char c) { return c == ';'; },
         "a ';', which a player's settings refuse: the game shows the default model"},
        {[](unsigned char c) { return c == '%'; },
         "a '%', which a player's settings turn into '.': the game looks for another skin"},
        {[](unsigned char c) { return c == '"'; },
         "a '\"', which a player's settings cannot carry: the game shows the default model"},
        {[](unsigned char c) { return c == ' '; },
         "a blank, which splits the name in the game's commands and bot entries"},
        {[](unsigned char c) { return c == '+'; },
         "a '+', which the game's command line reads as the start of a new command"},
        {[](unsigned char c) { return c < ' ' || c == 0x7f; },
         "a control character, which a player's settings cannot carry"},
        {[](unsigned char c) { return c >= 0x80; },
         "a letter outside ASCII, which a player's settings damage: the game shows the default model"},
        {[](unsigned char c) { return c == '/' || c == '\\'; },
         "a folder separator, which the game reads as part of a path"},
    };
    // Each rule gives at most one error, however many characters match it. One name can break
    // several rules, for example "a b;c" gives both the ';' and the blank error.
    for (const Rule& rule : rules) {
        if (std::any_of(skin.begin(), skin.end(), [&](char c) { return rule.test(static_cast<unsigned char>(c)); }))
            findings.error(file, std::string("the skin name holds ") + rule.what,
                           "use only ASCII letters, digits, '-' and '_'");
    }
    const std::size_t longest = longestSkinName(model);
    // The length is measured against the upper part's file name, which is used as the measure for
    // every part.
    if (skin.size() > longest)
        findings.error(file,
                       "the skin name is too long for this model: " + playerModelPath(model) + "/"
                           + skinFileName(bodyPartName(BodyPart::Upper), std::string(skin)) + " is over "
                           + std::to_string(kMaxGamePath) + " characters and the game cannot find it",
                       "use at most " + std::to_string(longest) + " characters for the " + std::string(model)
                           + " model");
    return findings.list;
}

std::vector<Finding> checkSkin(const GameFileSystem& game, std::string_view model, std::string_view skin,
                               std::string_view bot)
{
    // Uses a fresh cache, so nothing from earlier checks is reused.
    CheckCache cache;
    return checkSkin(game, model, skin, cache, bot);
}

std::vector<Finding> checkSkin(const GameFileSystem& game, std::string_view model, std::string_view skinView,
                               CheckCache& cache, std::string_view bot)
{
    const std::string skin(skinView);
    SkinChecker checker(game, model, cache);
    Findings& findings = checker.findings();
    findings.add(checkSkinName(model, skin));
    // Without even one md3 part, the per-part and image checks would say nothing useful, so this
    // single error stands alone after the name findings.
    if (!checker.hasModel()) {
        findings.error(playerModelPath(model),
                       "the game has no player model " + std::string(model) + " (no lower, upper or head .md3)",
                       "install the model, or check the skin for a model the game has");
        return findings.list;
    }
    const std::string folder = playerModelPath(model);
    for (const BodyPart part : kBodyParts)
        checker.checkPart(bodyPartName(part), folder + "/" + skinFileName(bodyPartName(part), skin));
    // The icon is checked after the parts, so the images the parts name are already marked as
    // checked.
    checker.checkIcon(folder + "/" + iconFileName(skin));

    // The model's own skin: its team skins are the stock ones, and default_*.c are the game's
    // default bot, not one made for it.
    if (equalsIgnoringCase(skin, "default")) {
        // The default skin skips team variants and the bot check. The loose-file warning still
        // covers its part and icon files.
        warnOfLooseFiles(checker, model, skin);
        return findings.list;
    }

    // Team games read lower/upper as <part>_<skin>_<team>.skin, but the head and the icon from
    // the folder <skin>/ (head_<team>.skin, icon_<team>.tga).
    for (const Team team : kTeams) {
        const std::string t(teamName(team));
        std::vector<std::string> files;
        for (const BodyPart part : kBodyParts)
            files.push_back(folder + "/" + teamSkinFileName(bodyPartName(part), skin, team));
        files.push_back(folder + "/" + teamIconFileName(skin, team));
        std::string missing;
        // All four files, the three parts and the icon, must exist. If any is missing, the whole
        // team variant is a single warning and none of it is checked.
        for (const auto& file : files) {
            if (!game.exists(file))
                missing += (missing.empty() ? "" : ", ") + file;
        }
        if (!missing.empty()) {
            findings.warning(folder + "/" + skin,
                             "no " + t + " team variant (" + missing + "): team games show the model's stock " + t
                                 + " skin instead",
                             "add the " + t + " team files if the skin should be worn in team games");
            continue;
        }
        // files holds the part files in kBodyParts order with the icon last, so index i matches
        // kBodyParts[i] and back() is the icon.
        for (std::size_t i = 0; i < kBodyParts.size(); ++i)
            checker.checkPart(bodyPartName(kBodyParts[i]), files[i]);
        checker.checkIcon(files.back());
    }
    // The warning comes after the team variants, so their loose files are included in the count.
    warnOfLooseFiles(checker, model, skin);
    findings.add(checkBot(game, model, skin, bot));
    return findings.list;
}

} // namespace fl
