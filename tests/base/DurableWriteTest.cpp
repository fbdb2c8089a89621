// The atomic write must survive a power loss: the file's data reaches the disk before the rename,
// and the folder (which holds the rename) after it. The test program puts its own fsync and
// rename in front of the C library's, to see the order in which the writer calls them.
#include "base/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool recording = false;
std::vector<std::string> calls;

std::string pathOf(int fd)
{
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("?") : std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

extern "C" int fsync(int fd)
{
    if (recording) {
        struct stat st {};
        ::fstat(fd, &st);
        calls.push_back(std::string(S_ISDIR(st.st_mode) ? "sync folder " : "sync file ") + pathOf(fd));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to)
{
    if (recording)
        calls.push_back(std::string("rename to ") + to);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

TEST(DurableWrite, TheFileIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    fl::test::TempDir dir;
    const std::string folder = dir.make("models");
    const std::string target = folder + "/head_red.skin";
    for (const bool replacing : {false, true}) {
        calls.clear();
        recording = true;
        fl::writeTextFile(target, {"h_head,models/players/walker/red.tga"});
        recording = false;
        ASSERT_EQ(calls.size(), 3u) << replacing;
        EXPECT_EQ(calls[0].rfind("sync file " + folder + "/", 0), 0u) << calls[0];
        EXPECT_EQ(calls[0].find("head_red.skin"), std::string::npos) << "the temporary file, not the target";
        EXPECT_EQ(calls[1], "rename to " + target);
        EXPECT_EQ(calls[2], "sync folder " + folder);
    }
}
