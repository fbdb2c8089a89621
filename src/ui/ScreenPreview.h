#pragma once

// What the screens need to show the preview of the skin being made.

#include "base/Error.h"
#include "game/formats/Image.h"
#include "game/formats/Shader.h"
#include "game/GameFileSystem.h"
#include "player/ImageCache.h"

#include <memory>
#include <string>

namespace fl::ui {

// An error as the one line an empty preview shows: the file and why.
std::string previewLine(const Error& error);
// Text of several lines as one.
std::string previewLine(std::string text);

// The pictures the preview holds, decoded once per file (and again when the file changes) for the
// whole run: the image screen asks for them at every change of the selection.
ImageCache& previewImages();

// An image file the user picked, decoded as the game will decode it under its name (the
// extension picks the reader), at most at the engine's largest texture side, through
// previewImages(). Throws fl::Error naming path.
std::shared_ptr<const Image> readPickedImage(const std::string& path);

} // namespace fl::ui
