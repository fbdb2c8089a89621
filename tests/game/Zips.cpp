/*
 * Writes a zip archive with libzip from name and content pairs, creating the parent folders first
 * and replacing any existing file. A name ending in '/' becomes a folder entry without the slash;
 * every other name becomes a file entry whose data is the caller's string. Any failure discards
 * the archive and throws runtime_error with libzip's message.
 */
#include "game/Zips.h"

#include <zip.h>

#include <filesystem>
#include <stdexcept>

namespace fl::test {

std::string writeZip(const std::string& path, const ZipEntries& entries)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, content] : entries) {
        zip_int64_t added;
        if (!name.empty() && name.back() == '/') {
            added = zip_dir_add(zip, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_RAW);
        } else {
            // Passing 0 means libzip does not free the buffer. The data is read only at zip_close,
            // so entries must stay alive until then.
            zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
            added = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW) : -1;
            // On failure the source still belongs to the caller and must be freed; on success the
            // archive owns it.
            if (added < 0)
                zip_source_free(source);
        }
        if (added < 0) {
            const std::string reason = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + name + " to " + path + ": " + reason);
        }
    }
    if (zip_close(zip) != 0) {
        // When zip_close fails the handle stays open, so it is discarded after reading the error.
        const std::string reason = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path + ": " + reason);
    }
    return path;
}

} // namespace fl::test
