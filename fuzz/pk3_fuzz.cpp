// Any bytes as a PK3: reading its directory must either refuse it with fl::Error or give entries
// that follow the name rules and can be found again by their names. Inputs whose first byte is
// even are written as they are; the others become a real archive (one entry per line, named by
// the line) whose bytes are then damaged at the places the input's tail names, so that the
// fuzzer reaches past the end-of-directory record.
#include "game/Pk3.h"

#include "base/Error.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

// In memory where the system has a memory file system: the archive is rewritten every run.
const std::string& scratchPath()
{
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/pk3_fuzz-"
                                    + std::to_string(::getpid()) + ".pk3";
    return path;
}

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A real archive from the lines of text, then damaged: each pair of bytes of damage is an
// offset (from the end) and a value to add there.
bool writeDamagedArchive(const std::string& path, std::string_view text, std::string_view damage)
{
    std::remove(path.c_str());
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string name(text.substr(start, end - start));
        start = end + 1;
        if (name.empty() || name.find('\0') != std::string::npos)
            continue;
        if (name.back() == '/') {
            zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_RAW);
        } else if (zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0)) {
            if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW) < 0)
                zip_source_free(source);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    std::string bytes = readFile(path);
    for (std::size_t i = 0; i + 1 < damage.size() && !bytes.empty(); i += 2) {
        const std::size_t at = bytes.size() - 1 - static_cast<unsigned char>(damage[i]) % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] + damage[i + 1]);
    }
    writeFile(path, bytes);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string& path = scratchPath();
    if (input.empty() || (input[0] & 1) == 0) {
        writeFile(path, input);
    } else {
        const std::size_t split = input.find('\x01', 1);
        const std::string_view text =
            input.substr(1, split == std::string_view::npos ? std::string_view::npos : split - 1);
        const std::string_view damage = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
        if (!writeDamagedArchive(path, text, damage))
            return 0;
    }
    // The file goes at exit; each run replaces it.
    static const int removeAtExit = std::atexit([] { std::remove(scratchPath().c_str()); });
    (void)removeAtExit;
    try {
        const fl::Pk3 pk3(path);
        for (std::size_t i = 0; i < pk3.count(); ++i) {
            const std::string_view name = pk3.name(i);
            if (!fl::Pk3::safeName(name))
                std::abort();
            // Found again by its name, in any letter case: itself or a later entry of that name.
            const auto found = pk3.find(name);
            if (!found || *found < i || fl::compareGamePaths(pk3.name(*found), name) != 0)
                std::abort();
            if (pk3.withPrefix(name).empty())
                std::abort();
            try {
                const std::string bytes = pk3.read(i, 1 << 16);
                if (bytes.size() != pk3.size(i))
                    std::abort();
            } catch (const fl::Error&) {
                // Damaged content is refused, never returned.
            }
        }
        if (pk3.bytesHeld() < pk3.count())
            std::abort();
    } catch (const fl::Error&) {
    }
    return 0;
}
