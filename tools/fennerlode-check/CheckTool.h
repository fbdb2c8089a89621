#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace fl {

// fennerlode-check GAME_FOLDER MODEL/SKIN | GAME_FOLDER FILE.pk3: prints one line per finding and a
// summary to out; returns 0 without errors, 1 with errors, 2 on wrong use (told on err).
int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace fl
