/*
 * Checks whether a PK3 is an archive the game loads and whether its skins hold up inside the game.
 * It first reads the zip end record and walks the central directory, using only the headers and
 * never the packed data. Archive-wide faults stop the check, while faults in single entries, and
 * missing folder entries, are collected as findings. It then picks out the model/skin pairs the
 * archive packs and checks each one against the game's files, with this PK3 put in front of them.
 * Source lets the same layout walk run on a windowed file or on bytes already in memory.
 */
#include "check/Check.h"
#include "check/CheckCommon.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/EngineRules.h"
#include "game/Pk3.h"

#include <algorithm>
#include <set>

namespace fl {

namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// Folders named in the "no folder entries" warning; the rest are counted.
constexpr std::size_t kMaxFoldersShown = 10;

// Reads width bytes at at as a little-endian unsigned number, with the highest byte shifted in
// first: bytes 0x34 0x12 with width 2 give 0x1234. There is no bounds check, so the caller keeps
// at + width within bytes, and width stays at most 4 so the value fits.
std::uint32_t le(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Walks the extra field as zip blocks, each a 2-byte id and a 2-byte data size followed by that
// data, and reports whether any block has id 0x0001, the zip64 extended information. A remainder
// shorter than 4 bytes ends the walk, and so does a size that runs past the end, at the next test.
bool hasZip64Extra(std::string_view extra)
{
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        if (le(extra, at, 2) == 0x0001)
            return true;
        at += 4 + le(extra, at + 2, 2);
    }
    return false;
}

// The archive's bytes, read piece by piece: the directory of a large PK3 is checked without
// reading what it packs.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Up to count bytes from at; fewer at the end.
    virtual std::string_view read(std::uint64_t at, std::size_t count) = 0;
};

// Serves reads from bytes it does not own: those bytes must outlive the source, and each read is a
// view into them.
class BytesSource : public Source {
public:
    explicit BytesSource(std::string_view bytes)
        : bytes_(bytes)
    {
    }
    std::uint64_t size() const override { return bytes_.size(); }
    std::string_view read(std::uint64_t at, std::size_t count) override
    {
        // substr clamps count at the end, and an offset past the end gives an empty view instead
        // of throwing.
        return at >= bytes_.size() ? std::string_view() : bytes_.substr(static_cast<std::size_t>(at), count);
    }

private:
    std::string_view bytes_;
};

// Reads through a window, so that walking the directory costs a few large reads.
class FileSource : public Source {
public:
    // Keeps a reference to file, which must outlive the source; window is how many bytes one
    // refill reads.
    FileSource(const FileReader& file, std::size_t window)
        : file_(file)
        , window_(window)
    {
    }
    std::uint64_t size() const override { return file_.size(); }
    std::string_view read(std::uint64_t at, std::size_t count) override
    {
        // A read outside the buffered range refills the buffer starting at at, so the window
        // begins where the read does, and a read larger than the window fetches exactly its own
        // bytes. Each returned view points into buffer_ and is valid only until the next read.
        if (at < start_ || at + count > start_ + buffer_.size()) {
            if (count > window_)
                return buffer_ = file_.read(start_ = at, count);
            buffer_ = file_.read(start_ = at, window_);
        }
        return std::string_view(buffer_).substr(static_cast<std::size_t>(at - start_), count);
    }

private:
    const FileReader& file_;
    std::size_t window_;
    // File offset of buffer_'s first byte; while the buffer is empty, any non-empty read misses
    // and loads.
    std::uint64_t start_ = 0;
    std::string buffer_;
};

// The name as a finding shows it: a name past the engine's path limit is cut.
std::string shownName(std::string_view name)
{
    if (name.size() <= kMaxGamePath)
        return std::string(name);
    return std::string(name.substr(0, kMaxGamePath)) + "...";
}

// Walks the archive the way a zip reader must: first the end record, then each central directory
// entry, with a probe of each entry's local header through locals. The two sources may be one
// object; as two file sources they keep separate windows, so jumping to local headers does not
// evict the directory being walked.
std::vector<Finding> checkLayout(Source& directory, Source& locals, const std::string& pk3Path)
{
    Findings findings;
    // Records the error and returns the list, so return broken(...) ends the check with that one
    // finding.
    const auto broken = [&](const std::string& why) {
        findings.error(pk3Path, "the PK3 is no zip archive the game loads: " + why, "pack it again with wzzip or zip");
        return findings.list;
    };
    const std::uint64_t fileSize = directory.size();
    if (fileSize < kEndRecordSize)
        return broken("it is too short");
    // The end record is the last "PK\5\6" within the comment's reach of the end.
    const std::uint64_t tailStart = fileSize > kEndRecordSize + kMaxCommentSize + kZip64LocatorSize
                                        ? fileSize - kEndRecordSize - kMaxCommentSize - kZip64LocatorSize
                                        : 0;
    // The tail also takes 20 bytes before the earliest place the end record can start, so a zip64
    // locator in front of it can be seen. For a file of 100000 bytes, tailStart is 100000 - 22 -
    // 65535 - 20 = 34423.
    const std::string tail(directory.read(tailStart, static_cast<std::size_t>(fileSize - tailStart)));
    // lowest is the earliest end-record start inside tail, a full 65535-byte comment back from the
    // end. In the example above it is 20, so the locator's room is never searched; a small file
    // starts at 0.
    const std::size_t lowest = fileSize > kEndRecordSize + kMaxCommentSize
                                   ? static_cast<std::size_t>(fileSize - kEndRecordSize - kMaxCommentSize - tailStart)
                                   : 0;
    std::size_t end = std::string_view::npos; // in tail
    // Searches backwards from the last offset where 22 bytes still fit, so the signature nearest
    // the end wins. at is decremented before use, so the first test is at tail.size() - 22.
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (std::string_view(tail).substr(at, 4) == std::string_view("PK\5\6", 4)) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos)
        return broken("it has no end of central directory");
    // End record fields after the 4-byte signature: the disk numbers at 4 and 6, entries on this
    // disk at 8, all entries at 10, the directory size at 12 and the directory offset at 16.
    const std::uint32_t count = le(tail, end + 10, 2);
    const std::uint32_t directorySize = le(tail, end + 12, 4);
    const std::uint32_t directoryOffset = le(tail, end + 16, 4);
    // A zip64 locator sits directly before the end record. Saturated 0xFFFF or 0xFFFFFFFF values
    // in the end record also mark a zip64 archive.
    const bool zip64Locator =
        end >= kZip64LocatorSize
        && std::string_view(tail).substr(end - kZip64LocatorSize, 4) == std::string_view("PK\6\7", 4);
    if (zip64Locator || count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        findings.error(pk3Path, "the PK3 uses zip64, which the game cannot read",
                       "pack it without zip64 (under 4 GB, under 65535 files)");
        return findings.list;
    }
    // Only a single-disk archive passes: both disk numbers must be zero and this disk's entry
    // count must equal the total.
    if (le(tail, end + 4, 2) != 0 || le(tail, end + 6, 2) != 0 || le(tail, end + 8, 2) != count)
        return broken("it spans several disks");
    const std::uint64_t endOffset = tailStart + end;
    // Widening to 64 bits keeps offset plus size from wrapping before the sum is compared with the
    // end record's position.
    if (std::uint64_t{directoryOffset} + directorySize > endOffset)
        return broken("its central directory lies outside the file");

    std::string backslashed; // the first name with '\' between folders
    std::size_t backslashes = 0;
    std::set<std::string> folders; // folder entries, lower-cased
    std::set<std::string> needed;  // folders of the files, lower-cased
    std::uint64_t at = directoryOffset;
    // Each header is bounds-checked against endOffset before it is read. next, the offset past its
    // name, extra field and comment, is checked before those are read, so a damaged length stops
    // the walk instead of reading beyond the directory.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kCentralHeaderSize > endOffset)
            return broken("its central directory is damaged");
        const std::string header(directory.read(at, kCentralHeaderSize));
        if (header.size() < kCentralHeaderSize || header.compare(0, 4, "PK\1\2", 4) != 0)
            return broken("its central directory is damaged");
        // Central header fields: flags at 8, method at 10, compressed and uncompressed sizes at 20
        // and 24, name, extra and comment lengths at 28, 30 and 32, and the local header offset at
        // 42.
        const std::uint32_t flags = le(header, 8, 2);
        const std::uint32_t method = le(header, 10, 2);
        const std::uint32_t nameLength = le(header, 28, 2);
        const std::uint32_t extraLength = le(header, 30, 2);
        const std::uint32_t commentLength = le(header, 32, 2);
        const std::uint32_t localOffset = le(header, 42, 4);
        const bool zip64Sizes =
            le(header, 20, 4) == 0xFFFFFFFF || le(header, 24, 4) == 0xFFFFFFFF || localOffset == 0xFFFFFFFF;
        const std::uint64_t next = at + kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > endOffset)
            return broken("its central directory is damaged");
        // No more of a name is read than the engine could ever look up.
        const std::string name(
            directory.read(at + kCentralHeaderSize, std::min<std::size_t>(nameLength, kMaxGamePath + 1)));
        const std::string extra(directory.read(at + kCentralHeaderSize + nameLength, extraLength));
        // at moves on before any check, so every continue below still reaches the next entry.
        at = next;
        const std::string file = pk3Path + ": " + shownName(name);

        // An overlong name gets only this error, because name holds just its first kMaxGamePath +
        // 1 characters.
        if (nameLength > kMaxGamePath) {
            findings.error(file,
                           "the name is " + std::to_string(nameLength) + " characters long, over the game's "
                               + std::to_string(kMaxGamePath) + ": the game cannot find the file",
                           "pack it again with a shorter name");
            continue;
        }
        // Method 0 is stored and method 8 is deflated.
        if (method != 0 && method != 8)
            findings.error(file,
                           "packed with method " + std::to_string(method)
                               + ": the game reads only stored and deflated entries",
                           "pack it again with deflate");
        // Bit 0 of the general purpose flags marks an encrypted entry.
        if (flags & 1)
            findings.error(file, "the entry is encrypted: the game cannot read it", "pack it again without a password");
        if (zip64Sizes || hasZip64Extra(extra))
            findings.error(file, "the entry uses zip64, which the game cannot read", "pack it again without zip64");
        // The 64-bit sum keeps an offset near 4 GB from wrapping; the signature is read through
        // locals.
        if (localOffset + std::uint64_t{kLocalHeaderSize} > fileSize
            || locals.read(localOffset, 4) != std::string_view("PK\3\4", 4))
            findings.error(file, "the entry's local header is missing: the game cannot read it", "pack it again");
        if (name.find("..") != std::string::npos || name.find(':') != std::string::npos || name.empty()
            || name[0] == '/' || name[0] == '\\') {
            // The game never opens such a name: its folders are no folders of the PK3.
            findings.error(file, "the game refuses a name with \"..\", ':' or a leading separator",
                           "pack it again with game paths");
            continue;
        }
        // Names with '\' are counted, and the first one is kept for the warning. Their
        // '\'-separated parts add no folders to needed, which splits on '/' only.
        if (name.find('\\') != std::string::npos) {
            if (backslashed.empty())
                backslashed = shownName(name);
            ++backslashes;
        }
        // A name ending in '/' is a folder entry; folders and needed are compared after case
        // folding.
        const std::string folded = foldCase(name);
        if (!folded.empty() && folded.back() == '/')
            folders.insert(folded);
        // Every prefix that ends at a '/' before the last character is a folder the name needs.
        // models/players/sarge/icon_x.tga needs models/, models/players/ and
        // models/players/sarge/, while the entry models/players/ needs only models/.
        for (auto slash = folded.find('/'); slash != std::string::npos && slash + 1 < folded.size();
             slash = folded.find('/', slash + 1))
            needed.insert(folded.substr(0, slash + 1));
    }
    // The engine opens such entries by name (its compare takes '\' for '/'), but its folder
    // listings compare '/' literally: the player menu, which lists icons, does not offer the skin.
    if (backslashes > 0)
        findings.warning(pk3Path,
                         std::to_string(backslashes) + (backslashes == 1 ? " entry uses" : " entries use")
                             + " '\\' between folders (" + backslashed
                             + "): the game reads them, but its folder listings miss them, so the player menu "
                               "does not offer the skin",
                         "pack it again with '/' between folders");
    // needed is a set, so missing folders are named in sorted order. With 13 missing, the first 10
    // are listed and " and 3 more" follows.
    std::string missing;
    std::size_t missingCount = 0;
    for (const auto& folder : needed) {
        if (folders.count(folder))
            continue;
        if (++missingCount <= kMaxFoldersShown)
            missing += (missing.empty() ? "" : ", ") + folder;
    }
    if (missingCount > kMaxFoldersShown)
        missing += " and " + std::to_string(missingCount - kMaxFoldersShown) + " more";
    if (!missing.empty())
        findings.warning(pk3Path,
                         "no folder entries for " + missing
                             + ": the game's player menu does not list a model folder "
                               "that the PK3 has no entry for",
                         "pack it with its folders (wzzip and \"zip -r\" add them)");
    return findings.list;
}

} // namespace

// Opens the file once and reads it through a 1 MiB window for the directory walk and a 64 KiB
// window for local header probes. Any fl::Error from opening or reading becomes a single error
// finding.
std::vector<Finding> checkPk3Layout(const std::string& pk3Path)
{
    try {
        const FileReader file(pk3Path);
        FileSource directory(file, 1u << 20);
        FileSource locals(file, 1u << 16);
        return checkLayout(directory, locals, pk3Path);
    } catch (const Error& e) {
        return {{Severity::Error, pk3Path, "the PK3 cannot be read: " + e.reason(), "pack it again"}};
    }
}

// The same layout check on bytes in memory; one source serves both the directory and the local
// headers.
std::vector<Finding> checkPk3LayoutBytes(std::string_view bytes, const std::string& pk3Path)
{
    BytesSource source(bytes);
    return checkLayout(source, source, pk3Path);
}

// Collects model/skin pairs from entries that sit directly in a model folder below
// kPlayerModelsFolder, either a part's .skin file or an icon. Matching uses the case-folded file
// name, but the skin keeps the stored spelling. Names ending in _red, _blue or _default are left
// out, and pairs equal but for letter case count once, in the spelling met first.
std::vector<SkinRef> skinsInPk3(const Pk3& pk3)
{
    std::vector<SkinRef> skins;
    const std::string prefix = std::string(kPlayerModelsFolder) + "/";
    for (const std::size_t entry : pk3.withPrefix(prefix)) {
        // The engine takes '\' for '/' when it opens a name.
        std::string stored(pk3.name(entry).substr(prefix.size()));
        std::replace(stored.begin(), stored.end(), '\\', '/');
        const std::string_view name = stored;
        const auto slash = name.find('/');
        // Only model/file names pass: a deeper folder, or a file with no model folder, is skipped.
        if (slash == std::string_view::npos || name.find('/', slash + 1) != std::string_view::npos)
            continue;
        const std::string model(name.substr(0, slash));
        const std::string file = foldCase(name.substr(slash + 1));
        std::string skin;
        // The part prefix and the .skin suffix are matched folded, and the skin is cut from the
        // unfolded name. For example, upper_Blue2.skin gives Blue2, from offset 6 with length 16 -
        // 6 - 5 = 5. The size test needs at least one character between prefix and suffix.
        for (const char* part : {"lower_", "upper_", "head_"}) {
            const std::string p(part);
            if (file.size() > p.size() + 5 && file.compare(0, p.size(), p) == 0
                && file.compare(file.size() - 5, 5, ".skin") == 0)
                skin = std::string(name.substr(slash + 1 + p.size(), file.size() - p.size() - 5));
        }
        // The icon name is icon_<skin>.tga: 5 characters of prefix and 4 of suffix, so a size over
        // 9 leaves a non-empty skin.
        if (file.size() > 9 && file.compare(0, 5, "icon_") == 0 && file.compare(file.size() - 4, 4, ".tga") == 0)
            skin = std::string(name.substr(slash + 1 + 5, file.size() - 9));
        const std::string foldedSkin = foldCase(skin);
        // The skin must be longer than the suffix, so a skin that is exactly "_red" is kept.
        const auto endsWith = [&](std::string_view tail) {
            return foldedSkin.size() > tail.size()
                   && foldedSkin.compare(foldedSkin.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (skin.empty() || endsWith("_red") || endsWith("_blue") || endsWith("_default"))
            continue;
        bool known = false;
        for (const auto& ref : skins)
            known = known || (equalsIgnoringCase(ref.model, model) && equalsIgnoringCase(ref.skin, skin));
        if (!known)
            skins.push_back({model, skin});
    }
    return skins;
}

// Runs the layout check first, then checks every skin the PK3 packs against a game file system set
// up as a player's would be, with one cache shared by all the skins.
std::vector<Finding> checkPk3(const std::vector<std::string>& gameFolders, const std::string& pk3Path)
{
    Findings findings;
    findings.add(checkPk3Layout(pk3Path));
    // Archive-wide errors end the layout walk before any entry finding exists, so their finding
    // names pk3Path alone. Entry findings name "pk3Path: entry" and do not stop the skin checks.
    if (hasErrors(findings.list) && findings.list.front().file == pk3Path)
        return findings.list; // not an archive the game loads
    try {
        // A player who adds the PK3 to the game has the game's PK3s and this one, which replaces
        // one of the same name: not the author's loose files.
        GameFileSystem game(gameFolders, [](const std::string&) {});
        game.leaveOutLooseFiles();
        // A PK3 in the game folders with the same file name, the part after the last separator, is
        // left out. This PK3 is then added in front of the rest.
        const auto slash = pk3Path.find_last_of(kSeparator);
        game.leaveOutPk3Named(slash == std::string::npos ? pk3Path : pk3Path.substr(slash + 1));
        game.addPk3First(pk3Path);
        const auto skins = skinsInPk3(Pk3(pk3Path));
        if (skins.empty())
            findings.error(pk3Path,
                           "the PK3 holds no skin (no models/players/<model>/<part>_<skin>.skin or icon_<skin>.tga)",
                           "pack the skin's files under their game paths");
        CheckCache cache; // each model is read once, however many skins the PK3 has for it
        for (const auto& ref : skins)
            findings.add(checkSkin(game, ref.model, ref.skin, cache));
    } catch (const Error& e) {
        // An error that carries no path is reported against the PK3 itself.
        findings.error(e.path().empty() ? pk3Path : e.path(), e.reason(), "check the game folder and the PK3");
    }
    return findings.list;
}

} // namespace fl
