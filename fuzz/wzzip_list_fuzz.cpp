// Any bytes as a wzzip list file: reading it and applying the name rules must neither crash nor
// hang, and no entry may come out empty, with a backslash, or as an unsafe stored name.
#include "ListFile.h"

#include "base/Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : wzzip::parseListFile(text)) {
        if (entry.empty() || entry.find('\\') != std::string::npos || entry.size() > size)
            std::abort();
        const std::string name = wzzip::safeEntryName(entry);
        if (!name.empty()
            && (name.front() == '/' || name.find('\0') != std::string::npos || name == ".." || name.find("../") == 0
                || name.find("/../") != std::string::npos || name.find("//") != std::string::npos))
            std::abort();
        // The entry used as a pattern against itself must match: every character matches itself.
        if (!fl::matchesWildcard(entry, entry))
            std::abort();
    }
    return 0;
}
