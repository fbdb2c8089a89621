#include "check/Check.h"
#include "check/CheckCommon.h"

#include "base/Error.h"
#include "base/FileNames.h"
#include "base/Platform.h"
#include "game/formats/Image.h"
#include "game/formats/Jpeg.h"
#include "game/formats/Png.h"
#include "game/formats/Tga.h"

#include <algorithm>
#include <optional>

namespace fl {

namespace {

// Thrown when a decode stops for want of work, which says nothing against the picture.
struct OutOfWork { };

// Image files larger than this are not read: no texture the engine takes comes near it.
constexpr std::uint64_t kMaxImageBytes = 64u << 20;

int roundDownToPowerOfTwo(int size)
{
    int power = 1;
    while (power <= size / 2)
        power *= 2;
    return power;
}

bool powerOfTwo(int size) { return size > 0 && (size & (size - 1)) == 0; }

std::optional<ImageKind> kindForExtension(std::string_view name)
{
    const std::string extension = foldCase(extensionOf(name));
    if (extension == "tga")
        return ImageKind::Tga;
    if (extension == "jpg" || extension == "jpeg")
        return ImageKind::Jpeg;
    if (extension == "png")
        return ImageKind::Png;
    return std::nullopt; // pcx, bmp: the engine reads them; we have no reader to check them
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void checkSize(const std::string& file, int width, int height, Findings& findings)
{
    const int roundedWidth = roundDownToPowerOfTwo(width);
    const int roundedHeight = roundDownToPowerOfTwo(height);
    if (roundedWidth > kMaxTextureSide || roundedHeight > kMaxTextureSide) {
        findings.error(file,
            "the picture is " + sizeText(width, height) + ", over " + std::to_string(kMaxTextureSide)
                + " after the engine rounds it down to " + sizeText(roundedWidth, roundedHeight)
                + ": the level stops loading",
            "scale it to " + std::to_string(kMaxTextureSide) + " or less on each side");
    } else if (!powerOfTwo(width) || !powerOfTwo(height)) {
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
    DecodeBudget budget(std::min(checks.budget.left(), decodeWorkFor(pixels)));
    DecodeLimits limits;
    limits.maxSide = kMaxTextureSide;
    limits.budget = &budget;
    const std::uint64_t before = budget.left();
    try {
        decode(limits);
    } catch (const Error&) {
        checks.budget.spend(before - budget.left());
        if (budget.exhausted())
            throw OutOfWork{};
        throw;
    }
    checks.budget.spend(before - budget.left());
}

std::uint64_t pixelsOf(int width, int height)
{
    return static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
}

// Checks the content of a found image; returns its size when it could be read.
std::optional<std::pair<int, int>> checkContent(
    const std::string& file, std::string_view bytes, Findings& findings, bool decode, ImageChecks& checks)
{
    const ImageKind kind = sniffImage(bytes);
    const auto expected = kindForExtension(file);
    if (!expected)
        return std::nullopt;
    if (kind != *expected) {
        findings.error(file,
            std::string("the file holds ")
                + (kind == ImageKind::Other ? "no picture the engine reads" : imageKindName(kind)) + ", not the "
                + imageKindName(*expected) + " its name says: the engine cannot read it",
            std::string("save the picture as a real ") + imageKindName(*expected) + " file");
        return std::nullopt;
    }
    // What the header says, for a picture whose decoding stops for want of work.
    std::pair<int, int> headerSize;
    try {
        switch (kind) {
        case ImageKind::Tga: {
            const TgaInfo info = readTgaInfo(bytes, file);
            headerSize = {info.width, info.height};
            if (const auto refusal = tgaRefusal(info)) {
                findings.error(file, "the engine refuses this TGA (" + *refusal + "): the level stops loading",
                    "save it as an uncompressed or RLE true-colour TGA of 24 or 32 bits");
                return std::nullopt;
            }
            if (info.topLeft)
                findings.warning(file,
                    "the TGA's first row is its top one, which the engine ignores: it is drawn upside down",
                    "save it with the origin at the bottom left (most painting programs' default)");
            if (decode && roundDownToPowerOfTwo(info.width) <= kMaxTextureSide
                && roundDownToPowerOfTwo(info.height) <= kMaxTextureSide)
                decodeWithin(checks, pixelsOf(info.width, info.height),
                    [&](const DecodeLimits& limits) { decodeTga(bytes, file, TgaRows::Game, limits); });
            return std::make_pair(info.width, info.height);
        }
        case ImageKind::Jpeg: {
            const JpegInfo info = readJpegInfo(bytes, file);
            headerSize = {info.width, info.height};
            if (info.progressive)
                findings.warning(file, "a progressive JPEG: the original Quake III cannot read it",
                    "save it as a baseline (not progressive) JPEG");
            if (roundDownToPowerOfTwo(info.width) <= kMaxTextureSide
                && roundDownToPowerOfTwo(info.height) <= kMaxTextureSide)
                decodeWithin(checks, pixelsOf(info.width, info.height),
                    [&](const DecodeLimits& limits) { decodeJpeg(bytes, file, limits); });
            return std::make_pair(info.width, info.height);
        }
        case ImageKind::Png: {
            const PngInfo info = readPngInfo(bytes, file);
            headerSize = {info.width, info.height};
            findings.warning(file, "a PNG: ioquake3 and OpenArena read it, the original Quake III does not",
                "save it as TGA for players of the original game");
            if (roundDownToPowerOfTwo(info.width) <= kMaxTextureSide
                && roundDownToPowerOfTwo(info.height) <= kMaxTextureSide)
                decodeWithin(checks, pixelsOf(info.width, info.height),
                    [&](const DecodeLimits& limits) { decodePng(bytes, file, limits); });
            return std::make_pair(info.width, info.height);
        }
        case ImageKind::Other:
            break;
        }
    } catch (const OutOfWork&) {
        findings.warning(file,
            "the picture was not decoded to its end: it takes more work than this check gives a picture (a "
            "JPEG of very many scans, or the check's share for pictures used up), so damage in its data is "
            "not looked for",
            "save it again as a baseline JPEG or a TGA and check it on its own");
        return headerSize;
    } catch (const Error& e) {
        findings.error(file, "the engine cannot read this picture: " + e.reason(), "save the picture again");
    }
    return std::nullopt;
}

// An uncompressed TGA needs no decoding: its header and its length say all the game checks. Only
// the header is read then, so that a check does not unpack megabytes of pixels from a PK3.
constexpr std::size_t kTgaHeaderBytes = 18 + 255;

std::optional<std::pair<int, int>> readAndCheckFile(
    const GameFileSystem& game, const GameFile& found, Findings& findings, ImageChecks& checks)
{
    try {
        std::string head = game.readPrefix(found.name, kTgaHeaderBytes);
        if (sniffImage(head) == ImageKind::Tga && kindForExtension(found.name) == ImageKind::Tga) {
            const TgaInfo info = readTgaInfo(head, found.name);
            if (!info.runLength() && !tgaRefusal(info)) {
                const std::uint64_t pixels
                    = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
                const std::uint64_t needed
                    = 18 + static_cast<unsigned char>(head[0]) + pixels * static_cast<std::uint64_t>(info.bits / 8);
                if (found.size < needed) {
                    findings.error(found.name,
                        "the TGA is cut short (" + std::to_string(found.size) + " of " + std::to_string(needed)
                            + " bytes): the level stops loading",
                        "save the picture again");
                    return std::nullopt;
                }
                return checkContent(found.name, head, findings, false, checks);
            }
        }
        if (found.size > kMaxImageBytes) {
            findings.error(found.name, "the image is larger than " + std::to_string(kMaxImageBytes >> 20) + " MB",
                "make it smaller");
            return std::nullopt;
        }
        return checkContent(found.name, found.size > head.size() ? game.read(found.name, kMaxImageBytes) : head,
            findings, true, checks);
    } catch (const Error& e) {
        findings.error(found.name, "the image cannot be read: " + e.reason(), "replace the file");
        return std::nullopt;
    }
}

// The file's findings and size, from the check's record when it was checked before.
std::optional<std::pair<int, int>> checkFile(
    const GameFileSystem& game, const GameFile& found, Findings& findings, ImageChecks& checks)
{
    const std::string key = (found.inPk3() ? found.pk3 + "|" + found.entry : found.looseFile) + "|" + found.name;
    auto known = checks.files.find(key);
    if (known == checks.files.end()) {
        Findings own;
        const auto size = readAndCheckFile(game, found, own, checks);
        known = checks.files.emplace(key, ImageChecks::Outcome{std::move(own.list), size}).first;
    }
    findings.add(known->second.findings);
    return known->second.size;
}

} // namespace

std::vector<Finding> checkImage(const GameFileSystem& game, std::string_view path)
{
    ImageChecks checks;
    return checkImage(game, path, checks);
}

std::vector<Finding> checkImage(const GameFileSystem& game, std::string_view path, ImageChecks& checks)
{
    Findings findings;
    const std::string file(path);
    if (path.size() > kMaxGamePath)
        findings.error(file,
            "the path is longer than " + std::to_string(kMaxGamePath) + " characters: the engine cuts it",
            "use shorter folder or file names");
    if (path.find(' ') != std::string_view::npos)
        findings.warning(file,
            "the path holds a blank: only a quoted path keeps it, and tools that split at blanks break it",
            "rename the image without blanks");
    const auto found = game.findImage(path);
    if (!found) {
        findings.error(file,
            "no image is found for this path, nor under another image extension: the part is not drawn",
            "put the image at this path, or correct the path in the .skin file");
        return findings.list;
    }
    if (const auto size = checkFile(game, *found, findings, checks))
        checkSize(found->name, size->first, size->second, findings);
    return findings.list;
}

std::vector<Finding> checkIcon(const GameFileSystem& game, std::string_view model, std::string_view skin)
{
    return checkIconFile(game, modelFolder(model) + "/" + iconFileName(std::string(skin)));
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
        const std::string stem = icon.substr(0, icon.size() - 4);
        std::string other;
        for (const char* extension : {".png", ".jpg", ".jpeg", ".bmp", ".pcx"}) {
            if (game.exists(stem + extension)) {
                other = stem + extension;
                break;
            }
        }
        findings.error(icon,
            other.empty() ? "the icon is missing: the game drops the skin and shows the default model"
                          : "the icon is missing (" + other
                    + " does not count, the game looks for the TGA only): "
                      "the game drops the skin and shows the default model",
            "save the icon as a TGA of 64x64 at this path");
        return findings.list;
    }
    if (const auto size = checkFile(game, *found, findings, checks)) {
        checkSize(icon, size->first, size->second, findings);
        if (size->first != size->second)
            findings.warning(icon,
                "the icon is " + sizeText(size->first, size->second)
                    + ", not square: the menu squeezes it into a square",
                "make it 64x64 (or 128x128)");
        else if (size->first < 64)
            findings.warning(icon,
                "the icon is " + sizeText(size->first, size->second)
                    + ", smaller than the 64x64 the menu draws: it looks blurred",
                "make it 64x64 (or 128x128)");
    }
    return findings.list;
}

} // namespace fl
