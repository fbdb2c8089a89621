#include "finish/TeamColours.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/GameFileSystem.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"
#include "skins/SkinFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fl {

namespace {

// Hues in degrees: the game's own team skins are a warm red and a slightly violet blue.
double teamHue(Team team)
{
    return team == Team::Red ? 0.0 : 225.0;
}

// Saturation given to a pixel that had none: greys become a muted team colour, so that the
// variants tell apart even where the skin is grey metal.
constexpr double kGreySaturation = 0.35;

void tintPixel(std::uint8_t* p, double hue)
{
    const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
    const double value = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double saturation = value > 0.0 ? (value - low) / value : 0.0;
    const double s = kGreySaturation + (1.0 - kGreySaturation) * saturation;
    // HSV back to RGB at the new hue.
    const double sector = hue / 60.0;
    const double f = sector - std::floor(sector);
    const double pV = value * (1.0 - s), qV = value * (1.0 - s * f), tV = value * (1.0 - s * (1.0 - f));
    double out[3];
    switch (static_cast<int>(std::floor(sector)) % 6) {
    case 0: out[0] = value, out[1] = tV, out[2] = pV; break;
    case 1: out[0] = qV, out[1] = value, out[2] = pV; break;
    case 2: out[0] = pV, out[1] = value, out[2] = tV; break;
    case 3: out[0] = pV, out[1] = qV, out[2] = value; break;
    case 4: out[0] = tV, out[1] = pV, out[2] = value; break;
    default: out[0] = value, out[1] = pV, out[2] = qV; break;
    }
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out[i], 0.0, 1.0) * 255.0));
}

// The state as the team's .skin files see it: every image in use replaced by its team version.
WizardState teamState(const WizardState& state, Team team)
{
    WizardState teamed = state;
    for (const std::size_t i : imagesInUse(state))
        teamed.ImageFile[i] = teamImageFileName(state.ImageFile[i], team);
    return teamed;
}

// Writes a tinted copy of source unless target exists (the author's own, or made before).
bool makeTintedCopy(const std::string& source, const std::string& target, Team team)
{
    if (!findFile(target).empty())
        return false;
    writeBytes(target, tintedImageBytes(readBytes(source), source, team));
    return true;
}

void ensureFolderOf(const std::string& path)
{
    const std::string folder = parentFolder(path);
    if (!folder.empty() && findFolder(folder).empty())
        createFolder(folder);
}

// Tints count RGBA pixels in place. A pixel like the one before it takes its result: painted
// areas of one colour and run-length pictures cost one conversion a run.
void tintPixels(std::uint8_t* rgba, std::size_t count, double hue)
{
    std::uint8_t before[4] = {};
    std::uint8_t after[4] = {};
    bool known = false;
    for (std::size_t i = 0; i < count; ++i, rgba += 4) {
        if (known && std::equal(rgba, rgba + 3, before)) {
            std::copy(after, after + 3, rgba);
            continue;
        }
        std::copy(rgba, rgba + 3, before);
        tintPixel(rgba, hue);
        std::copy(rgba, rgba + 3, after);
        known = true;
    }
}

// A TGA tinted a row at a time, never held whole, written as the source is: run-length stays
// run-length and 24 bits stay 24 bits (8-bit grey, which cannot hold a colour, becomes 24-bit
// colour). Top row first, as painted: the copy is written the way up the game reads every TGA.
std::string tintedTga(std::string_view bytes, const std::string& path, Team team)
{
    TgaRowReader reader(bytes, path);
    const TgaInfo& info = reader.info();
    const int bits = info.bits == 32 ? 32 : 24;
    TgaWriter writer(info.width, info.height, bits, info.runLength());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) * 4);
    const double hue = teamHue(team);
    for (int y = 0; y < info.height; ++y) {
        // The written file's first row is its bottom one: a top-left source is read from its end.
        reader.readRow(info.topLeft ? info.height - 1 - y : y, row.data());
        tintPixels(row.data(), static_cast<std::size_t>(info.width), hue);
        writer.putRow(row.data());
    }
    return writer.take();
}

} // namespace

Image tintImage(Image image, Team team)
{
    tintPixels(image.rgba.data(), image.rgba.size() / 4, teamHue(team));
    return image;
}

std::string tintedImageBytes(std::string_view bytes, const std::string& path, Team team)
{
    switch (sniffImage(bytes)) {
    case ImageKind::Tga: {
        const TgaInfo info = readTgaInfo(bytes, path);
        if (const auto refusal = tgaRefusal(info))
            throw Error("Tinting the image", path, *refusal);
        return tintedTga(bytes, path, team);
    }
    case ImageKind::Jpeg:
        return encodeJpeg(tintImage(decodeJpeg(bytes, path), team));
    case ImageKind::Png:
        return encodePng(tintImage(decodePng(bytes, path), team));
    case ImageKind::Other:
        break;
    }
    throw Error("Tinting the image", path, "it is no TGA, JPEG or PNG picture");
}

std::vector<std::string> writeTeamVariants(const WizardState& state)
{
    const std::string model = modelFolder(state);
    const auto templateLines = readLines(state.ModelCfgPath);
    std::vector<std::string> written;
    for (const Team team : kTeams) {
        for (const std::size_t i : imagesInUse(state)) {
            const std::string name = teamImageFileName(state.ImageFile[i], team);
            if (makeTintedCopy(joinPath(model, state.ImageFile[i]), joinPath(model, name), team))
                written.push_back(name);
        }
        const WizardState teamed = teamState(state, team);
        for (const std::size_t k : partsUpToFirstFree(state)) {
            const std::string name = teamSkinFileName(state.PartName[k], state.SkinName, team);
            const std::string path = joinPath(model, name);
            ensureFolderOf(path);
            writeTextFile(path, skinFileLines(teamed, k, templateLines));
            written.push_back(name);
        }
        const std::string icon = teamIconFileName(state.SkinName, team);
        ensureFolderOf(joinPath(model, icon));
        if (makeTintedCopy(joinPath(model, iconFileName(state.SkinName)), joinPath(model, icon), team))
            written.push_back(icon);
    }
    return written;
}

std::vector<std::string> teamVariantFiles(const WizardState& state)
{
    std::vector<std::string> files;
    for (const Team team : kTeams) {
        for (const std::size_t i : imagesInUse(state))
            files.push_back(teamImageFileName(state.ImageFile[i], team));
        for (const std::size_t k : partsInUse(state))
            files.push_back(teamSkinFileName(state.PartName[k], state.SkinName, team));
        files.push_back(teamIconFileName(state.SkinName, team));
    }
    // An image used by two entries is packed once.
    std::vector<std::string> unique;
    for (const auto& file : files) {
        if (std::find(unique.begin(), unique.end(), file) == unique.end())
            unique.push_back(file);
    }
    return unique;
}

bool teamVariantsExist(const GameFileSystem& game, const std::string& model, const std::string& skinName)
{
    const std::string folder = playerModelPath(model) + "/";
    for (const Team team : kTeams) {
        for (const BodyPart part : kBodyParts) {
            if (!game.exists(folder + teamSkinFileName(bodyPartName(part), skinName, team)))
                return false;
        }
    }
    return true;
}

} // namespace fl
