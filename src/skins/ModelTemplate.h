#pragma once

#include "wizard/WizardState.h"

#include <string>
#include <vector>

namespace fl {

// Fills the part and image tables from the template named by ModelCfgPath. Every part entry and
// every image code and description is reset first, so nothing of an earlier template survives.
// A template with more than 16 part lines or image lines is refused before the tables change.
void LoadModelTemplate(WizardState& state);

// The same from lines already read; templatePath names the template in the refusal.
void loadModelTemplateLines(WizardState& state, const std::vector<std::string>& lines, const std::string& templatePath);

// Characters first..last (counted from 1) of line, cut at its end: empty when first lies beyond.
std::string field(const std::string& line, std::size_t first, std::size_t last = std::string::npos);

} // namespace fl
