// Any bytes as a settings file: the reader must neither crash nor read past the end, and what it
// reads must hold no more than the text.
#include "settings/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto values = fl::parseSettings(text)) {
        const std::size_t total = values->baseq3Path.size() + values->winzipPath.size() + values->authorName.size()
                                  + values->authorEmail.size() + values->authorWeb.size();
        if (total > size)
            std::abort();
    }
    return 0;
}
