#pragma once

#include "wizard/WizardState.h"

#include <string>

namespace fl {

// Installs folder/fileName as the skin's icon in the model folder. A file that already is the
// icon (its name equal to the icon's, ignoring letter case) is left as it is.
void CopyIcon(const WizardState& state, const std::string& folder, const std::string& fileName);

} // namespace fl
