#include "skins/Originals.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/Image.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Md3.h"
#include "game/formats/Png.h"
#include "game/formats/Skin.h"
#include "game/formats/Tga.h"
#include "skins/ModelTemplate.h"

#include <algorithm>

namespace fl {

namespace {

// Every image the game reads has its size within its first bytes; no header is larger.
constexpr std::size_t kHeaderBytes = 64u << 10;

std::string modelGamePath(const WizardState& state, const std::string& name)
{
    return playerModelPath(state.ModelName) + "/" + name;
}

// The surface of the first template line that puts image code `code` on a surface of a part in
// use, with that part's entry.
bool firstSurfaceOf(const WizardState& state, const std::vector<std::string>& templateLines, const std::string& code,
                    std::size_t& part, std::string& surface)
{
    // Only parts up to the first free entry count; a line whose part code matches none of them is
    // passed over.
    const auto parts = partsUpToFirstFree(state);
    for (const auto& line : templateLines) {
        // Characters 1-2 are the part code, 3-4 the image code and the rest .skin text: for
        // "upimu_torso,x.tga" field gives part code "up", image code "im" and skin text
        // "u_torso,x.tga".
        if (line.size() < 5 || line[0] == ':' || line[0] == '#' || field(line, 3, 4) != code)
            continue;
        const auto entries = readSkinText(field(line, 5));
        // A line whose skin text holds no entry, or starts with a tag, names no surface and is
        // skipped.
        if (entries.empty() || entries[0].tag)
            continue;
        for (const std::size_t k : parts) {
            if (state.PartCode[k] == field(line, 1, 2)) {
                part = k;
                surface = entries[0].surface;
                return true;
            }
        }
    }
    return false;
}

std::string textureFromDefaultSkin(const WizardState& state, const std::string& partName, const std::string& surface,
                                   const GameFileSystem& game)
{
    // The model's default .skin for the part decides first. A missing file or a surface it does
    // not name returns empty, so the caller falls back to the md3.
    const std::string skin = modelGamePath(state, skinFileName(partName, "default"));
    if (!game.exists(skin))
        return {};
    for (const auto& entry : readSkinText(game.read(skin))) {
        // Surface names match ignoring case, and the first matching entry wins.
        if (!entry.tag && equalsIgnoringCase(entry.surface, surface))
            return entry.shader;
    }
    return {};
}

std::string textureFromModel(const WizardState& state, const std::string& partName, const std::string& surface,
                             const GameFileSystem& game)
{
    const std::string model = modelGamePath(state, partName + ".md3");
    if (!game.exists(model))
        return {};
    const Md3Model md3 = readMd3(game.read(model), model);
    for (const auto& s : md3.surfaces) {
        // Unlike the .skin lookup, this match is exact, on the name md3SurfaceName makes of the
        // template's surface; that surface's first shader is taken.
        if (!s.shaders.empty() && s.name == md3SurfaceName(surface))
            return s.shaders.front();
    }
    return {};
}

std::string fileNameOf(const std::string& gamePath)
{
    const auto slash = gamePath.find_last_of("/\\");
    return slash == std::string::npos ? gamePath : gamePath.substr(slash + 1);
}

// The shader the engine finds for a .skin value, read from the script that defines it.
std::optional<ShaderEffects> modelShader(const GameFileSystem& game, const ShaderIndex& shaders,
                                         const std::string& value)
{
    // A value no shader defines gives nothing, and the caller keeps the value itself as the image
    // path.
    const auto defined = shaders.findImage(value);
    if (!defined)
        return std::nullopt;
    return findShaderEffects(game.read(defined->scriptPath, kMaxShaderScriptBytes), value);
}

} // namespace

OriginalImage findOriginal(const WizardState& state, const std::vector<std::string>& templateLines, std::size_t image,
                           const GameFileSystem& game, const ShaderIndex* shaders)
{
    OriginalImage original;
    std::size_t part = 0;
    std::string surface;
    // A free image code, or one no template line uses, yields an OriginalImage with every field
    // empty.
    if (isFreeImage(state, image) || !firstSurfaceOf(state, templateLines, state.ImageCode[image], part, surface))
        return original;
    original.texture = textureFromDefaultSkin(state, state.PartName[part], surface, game);
    if (original.texture.empty())
        original.texture = textureFromModel(state, state.PartName[part], surface, game);
    if (original.texture.empty())
        return original;
    // Without a shader, or with one that paints no image, the texture path itself is the image
    // looked for.
    original.image = original.texture;
    if (shaders) {
        if (auto definition = modelShader(game, *shaders, original.texture)) {
            const std::string painted = paintedImage(*definition);
            original.shader = std::move(definition);
            if (!painted.empty())
                original.image = painted;
        }
    }
    // file stays unset when the path cannot be looked up, and copyOriginals then lists the image
    // as missing.
    if (lookableGamePath(original.image))
        original.file = game.findImage(original.image);
    return original;
}

std::string shaderExplanation(const OriginalImage& original)
{
    if (!original.shader)
        return {};
    // The cases are checked in order: a shader the game refuses, then one painting no image, then
    // one painting an image, with its drawing description appended when there is one.
    std::string text = gameFileName(shaderLookupName(original.texture)) + ": a shader of the model";
    if (!original.shader->refusal.empty())
        return text + " that the game cannot read (" + original.shader->refusal + "): it draws its default image";
    if (paintedImage(*original.shader).empty())
        return text + " that draws no image of its own";
    const std::string how = drawingDescription(*original.shader);
    return text + ", drawing " + gameFileName(original.image) + (how.empty() ? "" : " " + how);
}

std::string gameFileName(const std::string& gamePath)
{
    return fileNameOf(gamePath);
}

std::string imageSizeAndType(std::string_view bytes, const std::string& path)
{
    // PNG and TGA sizes are read from the first 64 KiB only, while a JPEG gets the whole file.
    const std::string_view header = bytes.substr(0, kHeaderBytes);
    int width = 0;
    int height = 0;
    const ImageKind kind = sniffImage(header);
    switch (kind) {
    case ImageKind::Jpeg: {
        // A JPEG's size may come after large metadata: give it the whole file.
        const JpegInfo info = readJpegInfo(bytes, path);
        width = info.width;
        height = info.height;
        break;
    }
    case ImageKind::Png: {
        const PngInfo info = readPngInfo(header, path);
        width = info.width;
        height = info.height;
        break;
    }
    case ImageKind::Tga: {
        const TgaInfo info = readTgaInfo(header, path);
        width = info.width;
        height = info.height;
        break;
    }
    case ImageKind::Other:
        throw Error("Reading the image", path, "it is no TGA, JPEG or PNG file");
    }
    return std::to_string(width) + "x" + std::to_string(height) + " " + imageKindName(kind);
}

std::string originalCopyName(const std::string& skin, const std::string& gamePath)
{
    return skin + "_" + fileNameOf(gamePath);
}

CopiedOriginals copyOriginals(const WizardState& state, const std::vector<std::string>& templateLines,
                              const GameFileSystem& game, const std::string& modelFolder, const ShaderIndex* shaders)
{
    CopiedOriginals result;
    std::vector<std::string> done;
    for (const std::size_t m : imagesUpToFirstFree(state)) {
        const OriginalImage original = findOriginal(state, templateLines, m, game, shaders);
        // An image with no found file is listed as missing once, however many codes use it, and
        // only when it names a path.
        if (!original.file) {
            if (!original.image.empty()
                && std::find(result.missing.begin(), result.missing.end(), original.image) == result.missing.end())
                result.missing.push_back(original.image);
            continue;
        }
        const std::string name = originalCopyName(state.SkinName, original.file->name);
        // Names are compared case-folded, so the first of two originals whose copies would differ
        // only in letter case is copied and the other is skipped.
        if (std::find(done.begin(), done.end(), foldCase(name)) != done.end())
            continue;
        done.push_back(foldCase(name));
        // The game finds loose files before its archives: a copy must not take the place of a
        // file the game already has under that name.
        if (!findFile(joinPath(modelFolder, name)).empty() || game.exists(modelGamePath(state, name))) {
            result.kept.push_back(name);
            continue;
        }
        // A failed write whose file now exists counts as kept. Any other failure propagates,
        // leaving the files already written in place.
        try {
            writeNewFile(joinPath(modelFolder, name), game.read(original.file->name));
        } catch (const Error& error) {
            // Written meanwhile by someone else: left as it is.
            if (!findFile(joinPath(modelFolder, name)).empty()) {
                result.kept.push_back(name);
                continue;
            }
            throw;
        }
        result.written.push_back(name);
    }
    return result;
}

std::optional<std::string> imageNameRefusal(const std::string& name)
{
    // The characters are checked in order, so the first offending one chooses the reason: for "a
    // b,c" it is the blank.
    if (name.empty())
        return "it is empty";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return std::string("it holds a control character");
        if (byte >= 0x80)
            return std::string("it holds letters outside plain ASCII, which the game reads as blanks");
        if (c == ' ')
            return std::string("it holds a blank, which ends the name for the game");
        if (c == ',')
            return std::string("it holds a comma, which ends the name for the game");
        if (c == '"')
            return std::string("it holds a quote, which ends the name for the game");
    }
    return std::nullopt;
}

std::string importImage(const std::string& source, const std::string& folder)
{
    const std::string name = fileNameOf(source);
    if (const auto refusal = imageNameRefusal(name))
        throw Error("Copying the image", source, *refusal);
    // findFile gives the name as stored in the folder, which may differ from name in letter case.
    // The import is then refused unless it is the same file.
    const std::string stored = findFile(joinPath(folder, name));
    if (!stored.empty()) {
        // The model folder's own file, chosen through the dialog: nothing to copy.
        if (normalFolder(parentFolder(source)) == normalFolder(folder) && stored == name)
            return name;
        throw Error("Copying the image", source, "the model folder holds a file named " + stored + " already",
                    "The model folder " + folder + " holds a file named " + stored
                        + " already. The wizard never replaces a file: rename one of them first.");
    }
    // Reached only when no file of that name is stored in the folder, so an import never takes the
    // place of one.
    writeNewFile(joinPath(folder, name), readBytes(source));
    return name;
}

} // namespace fl
