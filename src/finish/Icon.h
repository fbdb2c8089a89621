#pragma once

#include "app/WizardState.h"

#include <string>

namespace fl {

// The name the skin's icon is installed under in the model folder. The extension is in small
// letters: the game looks for icon_<skin>.tga, and a loose file on a file system that tells
// letter case apart is found only under that name.
std::string iconFileName(const WizardState& state);

// Installs folder/fileName as the skin's icon in the model folder. A file that already is the
// icon (its name equal to the icon's, ignoring letter case) is left as it is.
void CopyIcon(const WizardState& state, const std::string& folder, const std::string& fileName);

} // namespace fl
