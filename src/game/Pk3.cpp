#include "game/Pk3.h"

#include "base/Error.h"

#include <zip.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace fl {

namespace {

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string zipReason(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
}

ZipHandle openZip(const std::string& path, const char* operation)
{
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!zip)
        throw Error(operation, path, zipReason(code));
    return ZipHandle(zip);
}

} // namespace

char foldGameChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c == '\\' ? '/' : c;
}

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

bool Pk3::safeName(std::string_view name)
{
    return !name.empty() && name.front() != '/' && name.front() != '\\' &&
           name.find("..") == std::string_view::npos && name.find(':') == std::string_view::npos;
}

Pk3::Pk3(std::string path) : path_(std::move(path))
{
    // libzip takes an empty file for an empty archive; the engine's reader finds no directory
    // in it and skips it, and so do we.
    {
        int code = 0;
        zip_source_t* probe = zip_source_file_create(path_.c_str(), 0, -1, nullptr);
        if (!probe)
            throw Error("Reading the PK3", path_, "cannot be opened");
        zip_stat_t st;
        zip_stat_init(&st);
        code = zip_source_stat(probe, &st);
        zip_source_free(probe);
        if (code == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == 0)
            throw Error("Reading the PK3", path_, "the file is empty");
    }
    const ZipHandle zip = openZip(path_, "Reading the PK3");
    const zip_int64_t total = zip_get_num_entries(zip.get(), 0);
    if (total < 0 || static_cast<std::uint64_t>(total) > std::numeric_limits<std::uint32_t>::max())
        throw Error("Reading the PK3", path_, "the archive's directory cannot be read");
    entries_.reserve(static_cast<std::size_t>(total));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(total); ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw Error("Reading the PK3", path_, zip_strerror(zip.get()));
        const std::string_view entryName(st.name);
        if (!safeName(entryName))
            continue;
        if (names_.size() + entryName.size() > std::numeric_limits<std::uint32_t>::max())
            throw Error("Reading the PK3", path_, "the archive's names are too long");
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(entryName.size()),
                            (st.valid & ZIP_STAT_SIZE) ? st.size : 0, static_cast<std::uint32_t>(i)});
        names_.append(entryName);
    }
    names_.shrink_to_fit();
    entries_.shrink_to_fit();
    sorted_.resize(entries_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i)
        sorted_[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return compareGamePaths(name(a), name(b)) < 0;
    });
}

std::string_view Pk3::name(std::size_t entry) const
{
    const Entry& e = entries_[entry];
    return std::string_view(names_).substr(e.nameOffset, e.nameLength);
}

std::optional<std::size_t> Pk3::find(std::string_view wanted) const
{
    // The last of equal names: the engine's index keeps the latest entry in front.
    const auto it = std::upper_bound(sorted_.begin(), sorted_.end(), wanted, [this](std::string_view w, std::uint32_t e) {
        return compareGamePaths(w, name(e)) < 0;
    });
    if (it == sorted_.begin() || compareGamePaths(name(*(it - 1)), wanted) != 0)
        return std::nullopt;
    return *(it - 1);
}

std::vector<std::size_t> Pk3::withPrefix(std::string_view prefix) const
{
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
    if (size(entry) > maxBytes)
        throw Error("Reading the game file", where, "the file is larger than " + std::to_string(maxBytes) + " bytes");
    return readBytes(entry, static_cast<std::size_t>(size(entry)));
}

std::string Pk3::readPrefix(std::size_t entry, std::size_t count) const
{
    return readBytes(entry, static_cast<std::size_t>(std::min<std::uint64_t>(count, size(entry))));
}

std::string Pk3::readBytes(std::size_t entry, std::size_t count) const
{
    const std::string where = path_ + ": " + std::string(name(entry));
    const ZipHandle zip = openZip(path_, "Reading the game file");
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), entries_[entry].index, 0));
    if (!file)
        throw Error("Reading the game file", where, zip_strerror(zip.get()));
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0)
            throw Error("Reading the game file", where, zip_file_strerror(file.get()));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size())
        throw Error("Reading the game file", where, "the archive ends inside the file");
    return bytes;
}

std::size_t Pk3::bytesHeld() const
{
    return sizeof(*this) + path_.capacity() + names_.capacity() + entries_.capacity() * sizeof(Entry) +
           sorted_.capacity() * sizeof(std::uint32_t);
}

} // namespace fl
