#include "base/platform/Volumes.h"

#include "base/Error.h"
#include "base/platform/Files.h"
#include "base/platform/Paths.h"

#include <algorithm>
#include <set>

namespace fl {

namespace {

// /proc/self/mounts escapes blanks and the like as \ooo.
std::string unescapeMount(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool realVolume(const std::string& device, const std::string& type)
{
    static const std::set<std::string> network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p"};
    if (network.count(type))
        return true;
    // Block devices hold real volumes; snap packages' squashfs images are not the user's.
    return device.rfind("/dev/", 0) == 0 && type != "squashfs";
}

// The fields of a mount table line, separated by blanks.
std::vector<std::string> mountFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

} // namespace

std::vector<std::string> volumeRoots()
{
    std::vector<std::string> roots{"/"};
    const std::string home = homeFolder();
    if (!home.empty() && home != "/")
        roots.push_back(home);
    std::vector<std::string> mounts;
    try {
        for (const auto& line : readLines("/proc/self/mounts")) {
            const std::vector<std::string> fields = mountFields(line);
            if (fields.size() < 3)
                continue;
            const std::string point = unescapeMount(fields[1]);
            if (!realVolume(fields[0], fields[2]) || point == "/")
                continue;
            if (isUnderFolder(point, "/proc") || isUnderFolder(point, "/sys") || isUnderFolder(point, "/dev")
                || isUnderFolder(point, "/boot"))
                continue;
            // Containers bind single files (such as /etc/hosts) from real volumes.
            if (!folderExists(point))
                continue;
            mounts.push_back(point);
        }
    } catch (const Error&) {
        // Without the mount table the list offers the root and the home folder.
    }
    std::sort(mounts.begin(), mounts.end());
    for (const auto& point : mounts) {
        if (std::find(roots.begin(), roots.end(), point) == roots.end())
            roots.push_back(point);
    }
    return roots;
}

} // namespace fl
