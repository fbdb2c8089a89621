#pragma once

#include "app/WizardState.h"

#include <string>
#include <vector>

namespace fl {

// Writes one .skin file per part of the table into modelFolder, from the template named by
// ModelCfgPath and the chosen image files.
void WriteSkinFiles(const WizardState& state, const std::string& modelFolder);

// The lines of part k's .skin file, from the template's lines.
std::vector<std::string> skinFileLines(const WizardState& state, int part,
                                       const std::vector<std::string>& templateLines);

// The name of part k's .skin file: PartName + "_" + SkinName + ".skin".
std::string skinFileName(const WizardState& state, int part);

} // namespace fl
