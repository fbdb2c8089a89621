/*
 * Runs a program through posix_spawnp and collects what it prints. Its standard output, and its
 * error output unless dropped, go into a pipe that is read to the end before the child is waited
 * for. environmentFor lays the given pairs over this process's environment. pointers turns those
 * strings, and the arguments, into the null-ended char* arrays that spawn needs. The string
 * vectors must outlive the spawn call.
 */
#include "support/Run.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fl::test {

namespace {

// This process's environment with options' pairs set over it.
std::vector<std::string> environmentFor(const RunOptions& options)
{
    std::vector<std::string> result;
    // nameOf keeps the '=' with the name, so "PATH=" never matches "PATHX=". A pair without '='
    // gives npos + 1, which is 0, so its name is empty.
    const auto nameOf = [](const std::string& pair) { return pair.substr(0, pair.find('=') + 1); };
    for (char** entry = environ; *entry; ++entry) {
        const std::string pair = *entry;
        bool replaced = false;
        for (const auto& given : options.environment)
            replaced = replaced || nameOf(given) == nameOf(pair);
        if (!replaced)
            result.push_back(pair);
    }
    // The given pairs are added last: HOME=/x given here takes the place of HOME from environ.
    result.insert(result.end(), options.environment.begin(), options.environment.end());
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options)
{
    RunResult result;
    if (argv.empty())
        return result;
    int out[2];
    // With O_CLOEXEC neither end of the pipe stays open in the child beyond the dup2 copies, so
    // the read loop sees end of file once the child exits.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null, so a program that reads input sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (options.errorOutputToo)
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

    // args is copied because pointers needs non-const character data.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = environmentFor(options);
    const std::vector<char*> argPointers = pointers(args);
    const std::vector<char*> environmentPointers = pointers(environment);
    pid_t child = -1;
    const int started =
        ::posix_spawnp(&child, args[0].c_str(), &actions, nullptr, argPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started != 0) {
        ::close(out[0]);
        // posix_spawnp returns the error number itself and does not set errno.
        result.output = "cannot start " + argv[0] + ": " + std::strerror(started);
        return result;
    }
    char buffer[65536];
    // The loop reads until end of file. EINTR is retried; any other error stops the read.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace fl::test
