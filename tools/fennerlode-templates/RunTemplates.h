#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace fl {

// The whole program: fennerlode-templates [--force] GAME_FOLDER [CFG_FOLDER]. defaultCfgFolder is
// where templates go without CFG_FOLDER. Returns the exit status: 0, 1 when a model was skipped
// for an error or nothing could be done, 2 for wrong use.
int runTemplates(const std::vector<std::string>& args, const std::string& defaultCfgFolder, std::ostream& out,
                 std::ostream& err);

} // namespace fl
