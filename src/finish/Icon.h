#pragma once

#include "wizard/WizardState.h"

#include <string>

namespace fl {

class GameFileSystem;

// Installs folder/fileName as the skin's icon in the model folder. A file that already is the
// icon (its name equal to the icon's, ignoring letter case) is left as it is.
void CopyIcon(const WizardState& state, const std::string& folder, const std::string& fileName);

// What the game makes of the icon file at gamePath, in one line: its size and type and the rules
// of an installed icon it breaks ("64x64 TGA, read by the game, but ..."), or why the game cannot
// read it. Without a game (null) the line says the icon cannot be checked and gameError why.
std::string iconFindingsText(const GameFileSystem* game, const std::string& gameError, const std::string& gamePath);

// The name for an icon rendered from the preview into modelFolder: the skin's icon name, or when a
// file of that name is there (the user's own, never replaced), the first free one of
// <skin>_preview_icon.tga, <skin>_preview_icon_2.tga ...
std::string freePreviewIconName(const std::string& modelFolder, const std::string& skinName);

} // namespace fl
