/*
 * Indexes a zip archive's central directory the way the game's reader walks it, then reads single
 * entries on demand. The constructor finds the end record in the last 0xFFFF bytes and derives a
 * shift from where the directory is expected to end. It walks the headers through a 1 MiB read
 * window, appending every kept name to one shared string, and builds a second index sorted by
 * folded name that find() and withPrefix() search. read() and readPrefix() both go through
 * readBytes(), which reopens the file, checks the local header against the stored entry, then
 * copies or inflates the data.
 */
#include "game/Pk3.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fl {

namespace {

// Assembles width bytes from at as a little-endian value by walking from the highest byte down:
// bytes 0x34 0x12 with width 2 give 0x12, then 0x1234. The caller keeps at + width inside bytes; a
// width above 4 would drop high bytes.
std::uint32_t little(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A raw deflate decoder, as zip entries are packed.
struct Inflater {
    // Value-initialised, so zalloc, zfree and opaque are Z_NULL and zlib uses its default
    // allocator.
    z_stream stream{};
    // Set only when inflateInit2 succeeded, so the destructor never ends a stream that was never
    // set up.
    bool ready = false;

    Inflater() = default;
    // A copy would share zlib's internal state, and both destructors would end it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    // Ready for a new entry.
    bool reset()
    {
        if (ready) {
            stream.next_in = Z_NULL; // what is left of the last entry is not this one's
            stream.avail_in = 0;
            return inflateReset(&stream) == Z_OK;
        }
        // First use, or a retry after a failed init: negative window bits select raw deflate with
        // no zlib header, which is how zip entries are stored.
        stream = z_stream{};
        ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        return ready;
    }
};

} // namespace

char foldGameChar(char c)
{
    return c == '\\' ? '/' : foldCase(c);
}

// Compares folded bytes as unsigned, then the shorter string first: "Textures\A" equals
// "textures/a", and "a" sorts before "ab".
int compareGamePaths(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(foldGameChar(a[i]));
        const auto cb = static_cast<unsigned char>(foldGameChar(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Refuses an empty name, a leading separator of either kind, ".." anywhere (so "a..b" as well) and
// any ':'.
bool Pk3::safeName(std::string_view name)
{
    return !name.empty() && name.front() != '/' && name.front() != '\\' && name.find("..") == std::string_view::npos
           && name.find(':') == std::string_view::npos;
}

// The engine's zip reader (unzip.c) finds the end record as the last "PK\5\6" that starts after
// the file's last 0xFFFF bytes begin, takes its 16-bit entry count as the count of entries and
// reads no zip64 record. It places the directory by the end record's offset and size, so that the
// bytes between the directory and the end record (a zip64 end record) shift every entry. It indexes
// entries until the count or the first damaged one.
Pk3::Pk3(std::string path)
    : path_(std::move(path))
{
    // refuse always throws, so each check that calls it never falls through into the code that
    // follows.
    const auto refuse = [&](const std::string& reason) { throw Error("Reading the PK3", path_, reason); };
    stored_ = resolvePath(path_);
    const FileReader file(stored_, NameCase::Exact);
    const std::uint64_t fileSize = file.size();
    if (fileSize == 0)
        refuse("the file is empty");
    constexpr std::uint64_t kMaxBack = 0xFFFF;
    // The tail is the whole file when it is shorter than 0xFFFF bytes; a 70000-byte file gives
    // tailStart 70000 - 65535 = 4465.
    const std::uint64_t tailStart = fileSize - std::min(fileSize, kMaxBack);
    const std::string tail = file.read(tailStart, static_cast<std::size_t>(fileSize - tailStart));
    std::size_t end = std::string::npos;
    // Starts at the last position where four bytes still fit and scans backwards, so the match
    // kept is the last signature in the tail.
    for (std::size_t at = tail.size() >= 4 ? tail.size() - 3 : 0; at-- > 0;) {
        if (tail.compare(at, 4, "PK\5\6", 4) == 0) {
            end = at;
            break;
        }
    }
    // The end record is 22 bytes long; a signature closer than that to the end of the file is
    // refused rather than searched for further back.
    if (end == std::string::npos || tail.size() - end < 22)
        refuse("it is no zip archive the game reads (no end of central directory)");
    const auto le = little;
    // End record fields: disk numbers at 4 and 6, entries on this disk at 8, total entries at 10,
    // directory size at 12, directory offset at 16.
    const std::uint32_t count = le(tail, end + 8, 2);
    const std::uint64_t directorySize = le(tail, end + 12, 4);
    const std::uint64_t directoryOffset = le(tail, end + 16, 4);
    const std::uint64_t endAt = tailStart + end;
    // Refuses multi-disk archives, disagreeing counts, and a directory that would run past the end
    // record.
    if (le(tail, end + 4, 2) != 0 || le(tail, end + 6, 2) != 0 || le(tail, end + 10, 2) != count
        || directoryOffset + directorySize > endAt)
        refuse("it is no zip archive the game reads (its end record does not fit the file)");
    // Example: directory offset 1000 and size 200 with the end record found at 1500 give shift
    // 300, which is added to every directory and local-header offset.
    const std::uint64_t shift = endAt - (directoryOffset + directorySize);
    shift_ = shift;

    constexpr std::size_t kHeader = 46;
    constexpr std::size_t kMaxZipName = 256;
    // Each refill reads at least 1 MiB, so consecutive headers and names usually come from one
    // read; near the end of the file the window can be shorter than asked, which is why callers
    // check the sizes they get back.
    constexpr std::size_t kWindow = 1u << 20;
    std::string window;
    std::uint64_t windowAt = 0;
    const auto bytesAt = [&](std::uint64_t at, std::size_t size) -> std::string_view {
        if (at < windowAt || at + size > windowAt + window.size()) {
            windowAt = at;
            window = file.read(at, std::max(size, kWindow));
        }
        return std::string_view(window).substr(static_cast<std::size_t>(at - windowAt), size);
    };
    entries_.reserve(count);
    std::uint64_t at = directoryOffset + shift;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view header = bytesAt(at, kHeader);
        if (header.size() < kHeader || header.substr(0, 4) != std::string_view("PK\1\2", 4))
            refuse("the game cannot read its directory (entry " + std::to_string(i + 1) + " of " + std::to_string(count)
                   + " is damaged, or the archive uses zip64)");
        const std::uint32_t nameLength = le(header, 28, 2);
        const auto method = static_cast<std::uint16_t>(le(header, 10, 2));
        const std::uint32_t packedSize = le(header, 20, 4);
        const std::uint32_t crc = le(header, 16, 4);
        const std::uint32_t localHeader = le(header, 42, 4);
        // The next header lies after the fixed 46 bytes plus the name, extra-field and comment
        // lengths; it is computed before any skip, so skipped entries still advance the walk.
        const std::uint64_t next = at + kHeader + nameLength + le(header, 30, 2) + le(header, 32, 2);
        const std::uint32_t size = le(header, 24, 4);
        const std::uint64_t nameAt = at + kHeader;
        at = next;
        // The engine reads names into 256 bytes: a longer one is no name it can match.
        if (nameLength >= kMaxZipName)
            continue;
        // bytesAt may refill the window and invalidate header's view, which is why every header
        // field is copied above before this call.
        std::string entryName(bytesAt(nameAt, nameLength));
        if (entryName.size() < nameLength)
            refuse("the game cannot read its directory (the file ends inside it)");
        // find returns npos when there is no NUL, and the min then keeps the full length.
        entryName.resize(std::min(entryName.size(), entryName.find('\0'))); // a C string to the engine
        if (!safeName(entryName))
            continue;
        // nameLength fits 16 bits because names of 256 bytes or more were skipped above.
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(entryName.size()),
                            method, size, packedSize, crc, localHeader});
        names_.append(entryName);
    }
    // Entries skipped for their names leave unused reserved room, which is released here.
    names_.shrink_to_fit();
    entries_.shrink_to_fit();
    sorted_.resize(entries_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i)
        sorted_[i] = static_cast<std::uint32_t>(i);
    // sorted_ starts in directory order, and stable_sort keeps equal names in that order, so the
    // last of a run of equals is the latest entry in the directory.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return compareGamePaths(name(a), name(b)) < 0; });
}

std::string_view Pk3::name(std::size_t entry) const
{
    const Entry& e = entries_[entry];
    return std::string_view(names_).substr(e.nameOffset, e.nameLength);
}

// Example: "a.txt" as entry 0 and "A.TXT" as entry 3 sort as [0, 3]; upper_bound lands past both,
// and the one before it, 3, is returned.
std::optional<std::size_t> Pk3::find(std::string_view wanted) const
{
    // The last of equal names: the engine's index keeps the latest entry in front.
    const auto it =
        std::upper_bound(sorted_.begin(), sorted_.end(), wanted,
                         [this](std::string_view w, std::uint32_t e) { return compareGamePaths(w, name(e)) < 0; });
    if (it == sorted_.begin() || compareGamePaths(name(*(it - 1)), wanted) != 0)
        return std::nullopt;
    return *(it - 1);
}

std::vector<std::size_t> Pk3::withPrefix(std::string_view prefix) const
{
    // Every name starting with prefix compares at least equal to it, and all such names are
    // contiguous from lower_bound, so the scan stops at the first one that does not match.
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), prefix, [this](std::uint32_t e, std::string_view p) {
        return compareGamePaths(name(e), p) < 0;
    });
    std::vector<std::size_t> found;
    for (; it != sorted_.end(); ++it) {
        const std::string_view n = name(*it);
        if (n.size() < prefix.size() || compareGamePaths(n.substr(0, prefix.size()), prefix) != 0)
            break;
        found.push_back(*it);
    }
    return found;
}

std::string Pk3::read(std::size_t entry, std::uint64_t maxBytes) const
{
    const std::string where = path_ + ": " + std::string(name(entry));
    // The limit is checked against the directory's size before anything is read or unpacked.
    if (size(entry) > maxBytes)
        throw Error("Reading the game file", where, "the file is larger than " + std::to_string(maxBytes) + " bytes");
    return readBytes(entry, static_cast<std::size_t>(size(entry)), true);
}

std::string Pk3::readPrefix(std::size_t entry, std::size_t count) const
{
    // Only a read that covers the whole entry can be checked against the CRC, which covers the
    // whole content.
    const bool whole = count >= size(entry);
    return readBytes(entry, static_cast<std::size_t>(std::min<std::uint64_t>(count, size(entry))), whole);
}

// The engine's reader finds the entry's data behind its local header, at the offset the central
// directory gives plus the bytes before the archive, and unpacks stored and deflated entries only.
std::string Pk3::readBytes(std::size_t index, std::size_t count, bool whole) const
{
    const std::string where = path_ + ": " + std::string(name(index));
    const auto refuse = [&](const std::string& reason) { throw Error("Reading the game file", where, reason); };
    const Entry& entry = entries_[index];
    const FileReader file(stored_, NameCase::Exact);
    constexpr std::size_t kLocalHeader = 30;
    // The directory's offset is moved by the same shift as the directory itself.
    const std::uint64_t headerAt = shift_ + entry.localHeader;
    const std::string header = file.read(headerAt, kLocalHeader);
    // The method must match the directory's, and the local name length must be at least the
    // directory's.
    if (header.size() < kLocalHeader || header.compare(0, 4, "PK\3\4", 4) != 0 || little(header, 8, 2) != entry.method
        || little(header, 26, 2) < entry.nameLength)
        refuse("the archive's entry does not match its directory");
    // Bit 0 of the general-purpose flags marks encryption.
    if (little(header, 6, 2) & 1u)
        refuse("the entry is encrypted");
    if (entry.method != 0 && entry.method != Z_DEFLATED)
        refuse("the entry is packed with a method the game cannot unpack");
    // Data starts after the local name and extra field, whose lengths may differ from the
    // directory's, so the local ones are used.
    const std::uint64_t dataAt = headerAt + kLocalHeader + little(header, 26, 2) + little(header, 28, 2);

    std::string bytes(count, '\0');
    if (entry.method == 0) {
        if (entry.packedSize < entry.size)
            refuse("the archive's directory cannot be read");
        // file.read can return fewer bytes at the end of the file, which the size check after it
        // catches.
        bytes = file.read(dataAt, count);
        if (bytes.size() != count)
            refuse("the archive ends inside the file");
    } else {
        // One inflater a thread, reset for each entry: a game's many small scripts would
        // otherwise cost as much in setting it up as in unpacking them.
        thread_local Inflater inflater;
        // reset fails only when zlib cannot initialise or reset the stream.
        if (!inflater.reset())
            refuse("out of memory");
        z_stream& stream = inflater.stream;
        constexpr std::size_t kChunk = 64u << 10;
        std::uint64_t packedAt = dataAt;
        std::uint64_t packedLeft = entry.packedSize;
        std::size_t done = 0;
        int status = Z_OK;
        while (done < count && status == Z_OK) {
            std::string packed;
            // next_in points into packed, which lives for one pass only; the inner loop either
            // drains it or ends the outer loop, so the pointer is never used after packed is gone.
            if (stream.avail_in == 0 && packedLeft > 0) {
                packed = file.read(packedAt, static_cast<std::size_t>(std::min<std::uint64_t>(packedLeft, kChunk)));
                // An empty read ends early; the done != count check below then reports the short
                // data.
                if (packed.empty())
                    break;
                packedAt += packed.size();
                packedLeft -= packed.size();
                stream.next_in = reinterpret_cast<Bytef*>(packed.data());
                stream.avail_in = static_cast<uInt>(packed.size());
            }
            while (done < count && stream.avail_in > 0 && status == Z_OK) {
                stream.next_out = reinterpret_cast<Bytef*>(bytes.data() + done);
                // Room for all that is left, so that nothing stays pending inside zlib.
                stream.avail_out = static_cast<uInt>(count - done);
                const uInt before = stream.avail_out;
                status = inflate(&stream, Z_NO_FLUSH);
                done += before - stream.avail_out;
            }
            // All packed input is consumed; any output still missing is reported below.
            if (stream.avail_in == 0 && packedLeft == 0)
                break;
        }
        if (status != Z_OK && status != Z_STREAM_END)
            refuse("the packed data is damaged");
        // This also catches Z_STREAM_END arriving before count bytes were produced.
        if (done != count)
            refuse("the archive ends inside the file");
    }
    // Checked only for whole reads: readPrefix() of a header cannot match the full entry's CRC.
    if (whole && crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) != entry.crc)
        refuse("the content does not match its checksum (CRC error)");
    return bytes;
}

std::size_t Pk3::bytesHeld() const
{
    // Sums the object itself and the heap capacity of each string and vector it owns.
    return sizeof(*this) + path_.capacity() + stored_.capacity() + names_.capacity()
           + entries_.capacity() * sizeof(Entry) + sorted_.capacity() * sizeof(std::uint32_t);
}

} // namespace fl
