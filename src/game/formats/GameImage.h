#pragma once

// Pictures read as the renderer reads them: the loader its table picks by the file's name
// (game/EngineRules.h), then our reader for that kind of picture.

#include "game/EngineRules.h"
#include "game/formats/Image.h"

#include <optional>
#include <string>
#include <string_view>

namespace fl {

// The kind of picture a loader reads; none for PCX and BMP, which we have no reader for (no
// player model of the game uses them).
std::optional<ImageKind> imageKindFor(ImageLoader loader);
// The kind a file of this name is read as, by its extension; none when we have no reader for it.
std::optional<ImageKind> imageKindForName(std::string_view name);

// Decodes bytes as a picture of the kind, as the game does (every TGA bottom row first). Bytes
// the reader refuses, and ImageKind::Other, throw fl::Error.
Image decodeImage(ImageKind kind, std::string_view bytes, const std::string& path, const DecodeLimits& limits);

} // namespace fl
