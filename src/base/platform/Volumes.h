#pragma once

// The places a user can reach, for the folder choosers.

#include <string>
#include <vector>

namespace fl {

// The roots a user can reach: "/", the home folder and the mount points of real volumes
// (block devices and network shares, not the system's own mounts).
std::vector<std::string> volumeRoots();

} // namespace fl
