/*
 * Runs work in a forked child. When the tests run as root, the child first drops to uid and gid
 * 65534. The child writes work's result into a pipe. The parent reads until end of file, then
 * reports failure unless the child exited with status 0.
 */
#include "support/Unprivileged.h"

#include <filesystem>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fl::test {

std::string runUnprivileged(const std::function<std::string()>& work)
{
    int out[2];
    if (::pipe(out) != 0)
        return "<the child failed>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            // Extra groups go first, then the gid, then the uid: after setuid the process can no
            // longer change its gid.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(1);
        }
        const std::string result = work();
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(out[1], result.data() + done, result.size() - done);
            // A failed write exits with 1, which the parent turns into the failure text.
            if (n <= 0)
                ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    // Reading stops at end of file, once the child's write end has closed.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    // A failed fork (child < 0) also ends here. The read above has already returned at once, since
    // the parent's write end was closed.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<the child failed>";
    return result;
}

void reachableForAll(const std::string& folder)
{
    namespace fs = std::filesystem;
    const auto read = fs::perms::others_read | fs::perms::group_read;
    const auto enter = read | fs::perms::others_exec | fs::perms::group_exec;
    // perm_options::add keeps the bits that were already set.
    fs::permissions(folder, enter, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), entry.is_directory() ? enter : read, fs::perm_options::add);
}

} // namespace fl::test
