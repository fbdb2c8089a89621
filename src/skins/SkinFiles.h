#pragma once

#include "wizard/WizardState.h"

#include <string>
#include <vector>

namespace fl {

// Writes one .skin file per part of the table into modelFolder, from the template named by
// ModelCfgPath and the chosen image files.
void WriteSkinFiles(const WizardState& state, const std::string& modelFolder);

// The lines of the .skin file of part entry `part`, from the template's lines.
std::vector<std::string> skinFileLines(const WizardState& state, std::size_t part,
                                       const std::vector<std::string>& templateLines);

} // namespace fl
