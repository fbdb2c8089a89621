#pragma once

#include "game/EngineRules.h"
#include "game/formats/Image.h"
#include "wizard/WizardState.h"

#include <string>
#include <string_view>
#include <vector>

namespace fl {

class GameFileSystem;

// The picture with every pixel's hue moved to the team's colour. Brightness (the shading the
// author painted) and alpha stay as they are; grey and white parts take some of the colour too,
// more the more colourful they were.
Image tintImage(Image image, Team team);

// A tinted copy of an image file's bytes in the same format (TGA, JPEG or PNG) and size; a TGA
// keeps its encoding (run-length or not, 24 or 32 bits) and is tinted a row at a time. Bytes the
// game cannot read throw fl::Error naming path.
std::string tintedImageBytes(std::string_view bytes, const std::string& path, Team team);

// Writes the red and blue variants of the skin into the model folder: for each image in use its
// team version (a file the author made under that name is used as it is; otherwise a tinted copy
// is made), each part's team .skin file naming those images, and the team icons (tinted copies of
// the skin's installed icon unless the author made them). Nothing that exists is overwritten but
// the team .skin files, which are ours. Returns the files written, relative to the model folder.
std::vector<std::string> writeTeamVariants(const WizardState& state);

// The files of the team variants, relative to the model folder with '/', as the archive list
// packs them.
std::vector<std::string> teamVariantFiles(const WizardState& state);

// True when the game has the skin's red and blue .skin files for every part of the model, as team
// games look for them.
bool teamVariantsExist(const GameFileSystem& game, const std::string& model, const std::string& skinName);

} // namespace fl
