/*
 * Checks the picture files that skins and icons name against what the engine's image loaders
 * accept and what its memory zone holds. checkImage and checkIconFile find a file, checkFile
 * reuses or records its outcome in the shared ImageChecks, readAndCheckFile reads a TGA header or
 * the whole file, checkContent matches the bytes to the extension and decodes within the shared
 * work budget, and checkSize judges the dimensions. The overloads without an ImageChecks start a
 * fresh one, so they share no budget and no outcomes.
 */
#include "check/Check.h"
#include "check/CheckCommon.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/formats/GameImage.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"

#include <algorithm>
#include <optional>

namespace fl {

namespace {

// Thrown when a decode stops for want of work, which says nothing against the picture.
struct OutOfWork {};

// Image files larger than this are not read: no texture the engine takes comes near it.
constexpr std::uint64_t kMaxImageBytes = 64u << 20;
// The image loaders unpack a picture into the engine's memory zone, and a zone allocation that
// fails quits the whole game. The zone is com_zoneMegs 24 MB (25,165,824 bytes), the default,
// which OpenArena's client keeps; a level in play holds about 2.2 MB of it (2,153,328 bytes on
// oa_dm1 in OpenArena 0.8.8), which leaves about 23 MB. 21 MB is what a picture may take, with a
// margin for what the level holds while it loads: in OpenArena's client 2345x2345 (21,996,100
// bytes) loads, 2400x2400 (23,040,000 bytes) and 3000x3000 quit the game.
constexpr std::uint64_t kZoneBytesForAPicture = 21u << 20;

// Gives the largest power of two not above size: 300 climbs 1, 2 ... 128, then 256, and stops
// because 256 is over 150, giving 256. Zero or negative sizes give 1.
int roundDownToPowerOfTwo(int size)
{
    int power = 1;
    while (power <= size / 2)
        power *= 2;
    return power;
}

bool powerOfTwo(int size)
{
    // Zero and negative sizes are not powers of two.
    return size > 0 && (size & (size - 1)) == 0;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Every loader unpacks to 4 bytes a pixel.
std::uint64_t unpackedBytes(int width, int height)
{
    // Widened to 64 bits before multiplying so that large header sides cannot overflow int;
    // 2048x2048 gives 16,777,216 bytes.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}

// The PNG loader also holds the inflated rows (a filter byte and the samples) beside them.
std::uint64_t pngZoneBytes(const PngInfo& info)
{
    // Colour types 2, 4 and 6 have 3, 2 and 4 samples a pixel; every other type counts one sample.
    int channels = 1;
    if (info.colourType == 2)
        channels = 3;
    else if (info.colourType == 4)
        channels = 2;
    else if (info.colourType == 6)
        channels = 4;
    // Row bits are rounded up to whole bytes: 100 pixels of RGB at 8 bits are 2,400 bits, (2,400 +
    // 7) / 8 = 300 bytes.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(channels * info.bitDepth) + 7) / 8;
    // One filter byte is added to each row: a 100x100 RGB picture takes 40,000 + 100 * 301 =
    // 70,100 bytes.
    return unpackedBytes(info.width, info.height) + static_cast<std::uint64_t>(info.height) * (rowBytes + 1);
}

bool fitsTheZone(std::uint64_t zoneBytes)
{
    return zoneBytes <= kZoneBytesForAPicture;
}

// The zone test comes first and returns, so an oversized picture gets that one error and no
// resample findings. Then at most one finding follows: an error only for a resampled picture whose
// rounded width exceeds the largest side, since the height does not enter that test.
void checkSize(const std::string& file, const PictureSize& size, Findings& findings)
{
    const int width = size.width;
    const int height = size.height;
    if (!fitsTheZone(size.zoneBytes)) {
        findings.error(file,
                       "the picture is " + sizeText(width, height) + ": the engine unpacks it into "
                           + std::to_string(size.zoneBytes) + " bytes of its memory zone, more than the "
                           + std::to_string(kZoneBytesForAPicture >> 20)
                           + " MB free there with the default com_zoneMegs 24, and the whole game quits "
                             "(\"Z_Malloc: failed on allocation\")",
                       "scale it to 2048x2048 or less");
        return;
    }
    // Each side rounds down to the power of two that the messages name as the engine's resample
    // target.
    const int roundedWidth = roundDownToPowerOfTwo(width);
    const int roundedHeight = roundDownToPowerOfTwo(height);
    const bool resampled = !powerOfTwo(width) || !powerOfTwo(height);
    if (resampled && roundedWidth > kMaxTextureSide) {
        findings.error(file,
                       "the picture is " + sizeText(width, height) + ", which the engine resamples to "
                           + sizeText(roundedWidth, roundedHeight) + ", over " + std::to_string(kMaxTextureSide)
                           + " wide: it cannot (\"ResampleTexture: max width\") and the level stops loading",
                       "scale it to " + std::to_string(kMaxTextureSide) + " or less on each side");
    } else if (roundedWidth > kMaxTextureSide || roundedHeight > kMaxTextureSide) {
        findings.warning(file,
                         "the picture is " + sizeText(width, height) + ", over " + std::to_string(kMaxTextureSide)
                             + " on a side: graphics cards limited to 2048 get it scaled down, and it costs memory and "
                               "loading time",
                         "scale it to " + std::to_string(kMaxTextureSide) + " or less on each side");
    } else if (resampled) {
        findings.warning(file,
                         "the size " + sizeText(width, height) + " is not a power of two: the engine resamples it to "
                             + sizeText(roundedWidth, roundedHeight) + " and it looks blurred",
                         "scale it to powers of two (64, 128, 256, 512 ...) yourself");
    }
}

// Decodes a picture the engine would load, to find damage in its data: shrunk to the largest
// texture side as it is decoded, within what is left of the check's work and at most one
// picture's share of it.
template <typename Decode>
void decodeWithin(ImageChecks& checks, std::uint64_t pixels, Decode decode)
{
    // A local budget caps this picture at the smaller of what the whole check has left and the
    // share its pixel count earns, so one picture cannot use up the work of the others.
    DecodeBudget budget(std::min(checks.budget.left(), decodeWorkFor(pixels)));
    DecodeLimits limits;
    limits.maxSide = kMaxTextureSide;
    limits.budget = &budget;
    // The work spent is the local budget's drop from here, charged to the shared budget
    // afterwards.
    const std::uint64_t before = budget.left();
    try {
        decode(limits);
    } catch (const Error&) {
        // Work is charged even when decoding fails, so a failing picture still uses up its share.
        checks.budget.spend(before - budget.left());
        // When the local budget has run dry, any Error becomes OutOfWork, which checkContent
        // reports as a warning rather than as damage.
        if (budget.exhausted())
            throw OutOfWork{};
        throw;
    }
    checks.budget.spend(before - budget.left());
}

std::uint64_t pixelsOf(int width, int height)
{
    // Negative sides count as zero, so the product cannot wrap to a huge unsigned number.
    return static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
}

// Checks the content of a found image; returns its size when it could be read.
std::optional<PictureSize> checkContent(const std::string& file, std::string_view bytes, Findings& findings,
                                        bool decode, ImageChecks& checks)
{
    // The kind is read from the bytes and compared with the kind the name implies; a name with no
    // image kind returns nothing and adds no finding.
    const ImageKind kind = sniffImage(bytes);
    const auto expected = imageKindForName(file);
    if (!expected)
        return std::nullopt;
    if (kind != *expected) {
        findings.error(file,
                       std::string("the file holds ")
                           + (kind == ImageKind::Other ? "no picture the engine reads" : imageKindName(kind))
                           + ", not the " + imageKindName(*expected) + " its name says: the engine cannot read it",
                       std::string("save the picture as a real ") + imageKindName(*expected) + " file");
        return std::nullopt;
    }
    // What the header says, for a picture whose decoding stops for want of work.
    PictureSize headerSize;
    try {
        switch (kind) {
        case ImageKind::Tga: {
            // A header that cannot be parsed throws Error, which ends in the "cannot read" error
            // below.
            const TgaInfo info = readTgaInfo(bytes, file);
            // headerSize is set before any decoding so that the OutOfWork path can still return a
            // size for checkSize.
            headerSize = {info.width, info.height, unpackedBytes(info.width, info.height)};
            // A refused TGA returns no size, so no size findings are added to the refusal.
            if (const auto refusal = tgaRefusal(info)) {
                findings.error(file, "the engine refuses this TGA (" + *refusal + "): the level stops loading",
                               "save it as an uncompressed or RLE true-colour TGA of 24 or 32 bits");
                return std::nullopt;
            }
            // The engine reads every TGA bottom row first and only warns of the header's
            // top-left origin, so a picture saved that way is drawn upside down.
            if (info.topLeft)
                findings.error(file,
                               "the TGA is saved with its top row first (origin at the top left), which the engine "
                               "ignores: it draws the picture upside down",
                               "save it again with the origin at the bottom left (the TGA export's origin option)");
            const std::uint64_t zoneBytes = unpackedBytes(info.width, info.height);
            // Only TGAs depend on the decode flag; a picture over the zone share is never decoded,
            // and checkSize reports it instead.
            if (decode && fitsTheZone(zoneBytes))
                decodeWithin(checks, pixelsOf(info.width, info.height),
                             [&](const DecodeLimits& limits) { decodeTga(bytes, file, TgaRows::Game, limits); });
            return PictureSize{info.width, info.height, zoneBytes};
        }
        case ImageKind::Jpeg: {
            const JpegInfo info = readJpegInfo(bytes, file);
            headerSize = {info.width, info.height, unpackedBytes(info.width, info.height)};
            // A progressive JPEG only warns; it is still decoded and sized.
            if (info.progressive)
                findings.warning(file, "a progressive JPEG: the original Quake III cannot read it",
                                 "save it as a baseline (not progressive) JPEG");
            const std::uint64_t zoneBytes = unpackedBytes(info.width, info.height);
            // JPEGs and PNGs are decoded whenever they fit the zone, whatever the decode flag
            // says.
            if (fitsTheZone(zoneBytes))
                decodeWithin(checks, pixelsOf(info.width, info.height),
                             [&](const DecodeLimits& limits) { decodeJpeg(bytes, file, limits); });
            return PictureSize{info.width, info.height, zoneBytes};
        }
        case ImageKind::Png: {
            const PngInfo info = readPngInfo(bytes, file);
            // PNG zone bytes include the inflated rows, so a PNG reaches the zone limit at smaller
            // sides than a TGA or JPEG.
            headerSize = {info.width, info.height, pngZoneBytes(info)};
            // Every PNG gets this warning, whether or not it decodes.
            findings.warning(file, "a PNG: ioquake3 and OpenArena read it, the original Quake III does not",
                             "save it as TGA for players of the original game");
            const std::uint64_t zoneBytes = pngZoneBytes(info);
            if (fitsTheZone(zoneBytes))
                decodeWithin(checks, pixelsOf(info.width, info.height),
                             [&](const DecodeLimits& limits) { decodePng(bytes, file, limits); });
            return PictureSize{info.width, info.height, zoneBytes};
        }
        // No case is taken, so control leaves the switch and returns no size.
        case ImageKind::Other:
            break;
        }
    } catch (const OutOfWork&) {
        // Running out of work is no fault in the picture: the header size is returned so that the
        // size checks still run.
        findings.warning(
            file,
            "the picture was not decoded to its end: it takes more work than this check gives a picture (a "
            "JPEG of very many scans, or the check's share for pictures used up), so damage in its data is "
            "not looked for",
            "save it again as a baseline JPEG or a TGA and check it on its own");
        return headerSize;
    } catch (const Error& e) {
        // Any other Error is damage: it becomes an error, and the function returns no size at its
        // end.
        findings.error(file, "the engine cannot read this picture: " + e.reason(), "save the picture again");
    }
    return std::nullopt;
}

// An uncompressed TGA needs no decoding: its header and its length say all the game checks. Only
// the header is read then, so that a check does not unpack megabytes of pixels from a PK3.
constexpr std::size_t kTgaHeaderBytes = 18 + 255;

// Reads only the first 18 + 255 bytes first: the 18-byte TGA header plus the longest ID field that
// its first byte can declare.
std::optional<PictureSize> readAndCheckFile(const GameFileSystem& game, const GameFile& found, Findings& findings,
                                            ImageChecks& checks)
{
    try {
        std::string head = game.readPrefix(found.name, kTgaHeaderBytes);
        if (sniffImage(head) == ImageKind::Tga && imageKindForName(found.name) == ImageKind::Tga) {
            const TgaInfo info = readTgaInfo(head, found.name);
            // Only an uncompressed TGA the engine accepts is judged from its header and file
            // length; RLE and refused TGAs fall through to the full read.
            if (!info.runLength() && !tgaRefusal(info)) {
                const std::uint64_t pixels =
                    static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
                // Needed bytes are the header, the ID field length from the first byte and the
                // pixel data: a 256x256 32-bit TGA with no ID needs 18 + 0 + 65,536 * 4 = 262,162
                // bytes.
                const std::uint64_t needed =
                    18 + static_cast<unsigned char>(head[0]) + pixels * static_cast<std::uint64_t>(info.bits / 8);
                // A shorter file is cut short; a longer one passes, since trailing bytes are not
                // checked.
                if (found.size < needed) {
                    findings.error(found.name,
                                   "the TGA is cut short (" + std::to_string(found.size) + " of "
                                       + std::to_string(needed) + " bytes): the level stops loading",
                                   "save the picture again");
                    return std::nullopt;
                }
                // The header alone goes to checkContent with decoding off, so no pixels are
                // unpacked.
                return checkContent(found.name, head, findings, false, checks);
            }
        }
        // The size limit applies only to the files read in full.
        if (found.size > kMaxImageBytes) {
            findings.error(found.name, "the image is larger than " + std::to_string(kMaxImageBytes >> 20) + " MB",
                           "make it smaller");
            return std::nullopt;
        }
        // The file is read again in full only when it is longer than the prefix; otherwise the
        // prefix already holds all of it.
        return checkContent(found.name, found.size > head.size() ? game.read(found.name, kMaxImageBytes) : head,
                            findings, true, checks);
    } catch (const Error& e) {
        findings.error(found.name, "the image cannot be read: " + e.reason(), "replace the file");
        return std::nullopt;
    }
}

// The file's findings and size, from the check's record when it was checked before.
std::optional<PictureSize> checkFile(const GameFileSystem& game, const GameFile& found, Findings& findings,
                                     ImageChecks& checks)
{
    // The key joins the source, either the PK3 and its entry or the loose file, with the game
    // path, so the same game path from two sources is checked twice.
    const std::string key = (found.inPk3() ? found.pk3 + "|" + found.entry : found.looseFile) + "|" + found.name;
    auto known = checks.files.find(key);
    // On first sight the findings are gathered apart and stored, so that later callers get the
    // same findings without reading the file again.
    if (known == checks.files.end()) {
        Findings own;
        const auto size = readAndCheckFile(game, found, own, checks);
        known = checks.files.emplace(key, ImageChecks::Outcome{std::move(own.list), size}).first;
    }
    // Stored findings are appended to every caller, so a picture named many times reports them
    // once per call.
    findings.add(known->second.findings);
    return known->second.size;
}

std::string kilobytes(std::uint64_t bytes)
{
    // Rounds to the nearest kilobyte: 1,536 bytes give 2 KB and 511 bytes give 0 KB.
    return std::to_string((bytes + 512) / 1024) + " KB";
}

// An icon larger than the model's own icon in the game draws no better in the menus, and every
// player who gets the PK3 carries its bytes.
void checkIconCost(const GameFileSystem& game, const std::string& icon, const GameFile& found, const PictureSize& size,
                   Findings& findings, ImageChecks& checks)
{
    // Only icons under the player models folder are compared; the model is the folder name right
    // after that prefix.
    const std::string prefix = std::string(kPlayerModelsFolder) + "/";
    if (icon.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::size_t slash = icon.find('/', prefix.size());
    if (slash == std::string::npos)
        return;
    const std::string model = icon.substr(prefix.size(), slash - prefix.size());
    // The yardstick is the model's default icon, looked up by its literal name.
    const auto own = game.find(playerModelPath(model) + "/" + iconFileName("default"));
    if (!own)
        return;
    // Findings about the game's own icon are dropped, but its outcome is still stored in checks
    // for later calls.
    Findings ignored;
    const auto ownSize = checkFile(game, *own, ignored, checks);
    // The warning needs the game's icon to have a size and one side of this icon to exceed it.
    if (!ownSize || (size.width <= ownSize->width && size.height <= ownSize->height))
        return;
    findings.warning(icon,
                     "the icon is " + sizeText(size.width, size.height) + ", larger than the game's own " + model
                         + " icon (" + sizeText(ownSize->width, ownSize->height) + "): it adds " + kilobytes(found.size)
                         + " to the PK3, where the game's needs " + kilobytes(own->size)
                         + ", and the menus draw it no larger",
                     "scale it to " + sizeText(ownSize->width, ownSize->height));
}

} // namespace

// A one-off check: a fresh ImageChecks gives it a full budget and no outcomes to share.
std::vector<Finding> checkImage(const GameFileSystem& game, std::string_view path)
{
    ImageChecks checks;
    return checkImage(game, path, checks);
}

std::vector<Finding> checkImage(const GameFileSystem& game, std::string_view path, ImageChecks& checks)
{
    Findings findings;
    const std::string file(path);
    // The path length and blank findings do not stop the check; the image is still looked up.
    if (path.size() > kMaxGamePath)
        findings.error(file,
                       "the path is longer than " + std::to_string(kMaxGamePath) + " characters: the engine cuts it",
                       "use shorter folder or file names");
    if (path.find(' ') != std::string_view::npos)
        findings.warning(file,
                         "the path holds a blank: only a quoted path keeps it, and tools that split at blanks break it",
                         "rename the image without blanks");
    // findImage may find the picture under another image extension, so the findings and size
    // checks use the found name.
    const auto found = game.findImage(path);
    if (!found) {
        findings.error(file,
                       "no image is found for this path, nor under another image extension: the part is not drawn",
                       "put the image at this path, or correct the path in the .skin file");
        return findings.list;
    }
    if (const auto size = checkFile(game, *found, findings, checks))
        checkSize(found->name, *size, findings);
    return findings.list;
}

std::vector<Finding> checkIcon(const GameFileSystem& game, std::string_view model, std::string_view skin)
{
    // The icon path is built from the model folder and the skin's icon file name.
    return checkIconFile(game, playerModelPath(model) + "/" + iconFileName(std::string(skin)));
}

std::vector<Finding> checkIconFile(const GameFileSystem& game, const std::string& icon)
{
    ImageChecks checks;
    return checkIconFile(game, icon, checks);
}

std::vector<Finding> checkIconFile(const GameFileSystem& game, const std::string& icon, ImageChecks& checks)
{
    Findings findings;
    // Only the literal name counts: the engine's icon check does no extension substitution.
    const auto found = game.find(icon);
    if (!found) {
        // The last four characters are dropped as the extension, leaving the stem to try other
        // extensions on.
        const std::string stem = icon.substr(0, icon.size() - 4);
        std::string other;
        for (const ImageExtension& image : kImageLoaders) {
            const std::string name = stem + "." + std::string(image.extension);
            // Only a non-TGA file under the same stem is looked for, to explain that such a file
            // does not count.
            if (image.loader != ImageLoader::Tga && game.exists(name)) {
                other = name;
                break;
            }
        }
        // A reason from whyNotFound takes precedence in the message over the file found under
        // another extension.
        const std::string why = game.whyNotFound(icon);
        findings.error(icon,
                       !why.empty() ? "the icon cannot be used (" + why
                                          + "): the game drops the skin and shows the default model"
                       : other.empty() ? "the icon is missing: the game drops the skin and shows the default model"
                                       : "the icon is missing (" + other
                                             + " does not count, the game looks for the TGA only): "
                                               "the game drops the skin and shows the default model",
                       "save the icon as a TGA of 64x64 at this path");
        return findings.list;
    }
    // Icon findings are made only when a size came back: the general size checks, then shape, then
    // cost.
    if (const auto size = checkFile(game, *found, findings, checks)) {
        checkSize(icon, *size, findings);
        // A non-square icon gets only the squeeze warning, even when it is also smaller than 64.
        if (size->width != size->height)
            findings.warning(icon,
                             "the icon is " + sizeText(size->width, size->height)
                                 + ", not square: the menu squeezes it into a square",
                             "make it 64x64 (or 128x128)");
        else if (size->width < 64)
            findings.warning(icon,
                             "the icon is " + sizeText(size->width, size->height)
                                 + ", smaller than the 64x64 the menu draws: it looks blurred",
                             "make it 64x64 (or 128x128)");
        // The cost check runs for every icon that has a size, whatever the shape findings were.
        checkIconCost(game, icon, *found, *size, findings, checks);
    }
    return findings.list;
}

} // namespace fl
