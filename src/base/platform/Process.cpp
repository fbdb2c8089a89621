#include "base/platform/Process.h"

#include "base/Error.h"
#include "base/platform/Folders.h"
#include "base/platform/Internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fl {

using namespace platform;

namespace {

// A program to start: its file, its working folder and its argument vector, checked and made
// before fork, and the pipe on which the child says why the program could not start. run() is
// the one set-up of a started program's process, whichever way it is started.
class Launch {
public:
    Launch(const std::string& program, const std::vector<std::string>& args, const std::string& workingDirectory)
        : program_(program)
        , file_(resolvePath(program))
        , folder_(resolvePath(workingDirectory))
    {
        // The child changes folder before it starts the program: a relative program path must not
        // then resolve against the new folder.
        if (!file_.empty() && file_.front() != '/')
            file_ = joinPath(currentDirectory(), file_);
        if (kindOf(file_) != EntryKind::File)
            fail("Starting the program", program, ENOENT);
        if (kindOf(folder_) != EntryKind::Folder)
            fail("Starting the program", workingDirectory, ENOENT);
        strings_.push_back(file_);
        strings_.insert(strings_.end(), args.begin(), args.end());
        for (auto& text : strings_)
            argv_.push_back(text.data());
        argv_.push_back(nullptr);
        if (::pipe2(report_, O_CLOEXEC) != 0)
            fail("Starting the program", program, errno);
    }
    ~Launch()
    {
        for (const int fd : report_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    // Throws for a fork that failed with err.
    [[noreturn]] void forkFailed(int err) const { fail("Starting the program", program_, err); }
    // The end of the pipe a child writes to; it closes when the program starts.
    int reportFd() const { return report_[1]; }

    // In a child after fork, and so async-signal-safe calls only: unblocks the signals, enters the
    // working folder, puts /dev/null on standard input (and on standard output when quiet), errors
    // (when not -1) on standard error, and runs the program.
    [[noreturn]] void run(bool quiet, int errors) const
    {
        ::close(report_[0]);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::chdir(folder_.c_str()) != 0)
            abandon(errno);
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (devnull >= 0) {
            // dup2 clears close-on-exec on the copies.
            ::dup2(devnull, STDIN_FILENO);
            if (quiet)
                ::dup2(devnull, STDOUT_FILENO);
        }
        if (errors >= 0)
            ::dup2(errors, STDERR_FILENO);
        ::execv(file_.c_str(), argv_.data());
        abandon(errno);
    }

    // In a child: tells the parent that the program did not start, and why, and ends.
    [[noreturn]] void abandon(int err) const
    {
        const ssize_t ignored = ::write(report_[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }

    // In the parent once the children are made: waits until the program has started (the pipe
    // closes on exec) and returns 0, or the errno that stopped it.
    int awaitStart()
    {
        ::close(std::exchange(report_[1], -1));
        int err = 0;
        ssize_t n;
        while ((n = ::read(report_[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
        ::close(std::exchange(report_[0], -1));
        return n == static_cast<ssize_t>(sizeof err) ? err : 0;
    }

private:
    std::string program_;
    std::string file_;
    std::string folder_;
    std::vector<std::string> strings_;
    std::vector<char*> argv_;
    int report_[2] = {-1, -1};
};

// Removes everything inside the folder open at fd, folders depth first. It runs in a child of
// a process with threads, after fork: system calls only, no allocation, so it reads the folder
// itself instead of through the lister.
void removeFolderContents(int fd, int depth)
{
    alignas(dirent64) char buffer[4096];
    // Entries are removed while the folder is read; passes start over until one removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        ssize_t n;
        while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (errno != EISDIR || depth >= 64)
                    continue;
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    removeFolderContents(sub, depth + 1);
                    ::close(sub);
                }
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                    removed = true;
            }
        }
    }
}

// Where a program runs that a watcher process removes after it: the folder, and a descriptor
// whose lock says that it is in use.
struct ScratchRun {
    const char* folder;
    int holdFd;
};

void startDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDirectory, const ScratchRun* scratch)
{
    // Everything the children need is made before fork: after it only async-signal-safe calls.
    Launch launch(program, args, workingDirectory);

    // Fork twice so that the program is not our child: nobody waits for it and it leaves no
    // zombie behind. With a scratch folder the second child is a watcher that forks the program,
    // waits for it and removes the folder; it holds the folder's lock until then.
    const pid_t middle = ::fork();
    if (middle < 0)
        launch.forkFailed(errno);
    if (middle == 0) {
        if (::fork() != 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setsid();
        if (scratch) {
            const pid_t child = ::fork();
            if (child < 0) {
                const int err = errno;
                removeFolderTree(scratch->folder);
                launch.abandon(err);
            }
            if (child > 0) {
                // The watcher: nothing of the wizard's output stays open in it.
                ::close(launch.reportFd());
                const int devnull = ::open("/dev/null", O_RDWR);
                if (devnull >= 0) {
                    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                        ::dup2(devnull, fd);
                    if (devnull > STDERR_FILENO)
                        ::close(devnull);
                }
                int status = 0;
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                removeFolderTree(scratch->folder);
                ::_exit(0);
            }
            // The program shares the hold: the folder stays held while it runs, should the
            // watcher be killed.
            ::fcntl(scratch->holdFd, F_SETFD, 0);
        }
        launch.run(false, -1);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (const int err = launch.awaitStart())
        fail("Starting the program", program, err);
}

} // namespace

namespace platform {

void removeFolderTree(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeFolderContents(fd, 0);
    ::close(fd);
    ::rmdir(path);
}

} // namespace platform

void startProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workingDirectory)
{
    startDetached(program, args, workingDirectory, nullptr);
}

ScratchFolder::ScratchFolder(const std::string& prefix)
    : path_(makeTemporaryFolder(prefix))
{
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (fd_ >= 0)
            ::close(fd_);
        ::rmdir(path_.c_str());
        fail("Making a temporary folder", path_, err);
    }
}

ScratchFolder::~ScratchFolder()
{
    if (!handedOver_)
        removeFolderTree(path_.c_str());
    ::close(fd_);
}

void ScratchFolder::startProcess(const std::string& program, const std::vector<std::string>& args)
{
    const ScratchRun run{path_.c_str(), fd_};
    startDetached(program, args, path_, &run);
    handedOver_ = true;
}

std::vector<std::string> removeUnheldScratchFolders(const std::string& prefix)
{
    const std::string folder = temporaryRoot();
    std::vector<std::string> removed;
    const std::time_t now = std::time(nullptr);
    for (const auto& entry : readFolder(folder, NameCase::Exact, Unreadable::Report).entries) {
        if (entry.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = joinPath(folder, entry.name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Another user's folder is theirs; one made in the last minute may be one whose maker
        // is about to hold it.
        const bool candidate = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && now - st.st_mtime >= 60;
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeFolderTree(path.c_str());
            if (::access(path.c_str(), F_OK) != 0)
                removed.push_back(path);
        }
        ::close(fd);
    }
    return removed;
}

Process::Process(Process&& other) noexcept
{
    *this = std::move(other);
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        if (pid_ > 0 && !ended_)
            stop();
        if (errorFd_ >= 0)
            ::close(errorFd_);
        pid_ = std::exchange(other.pid_, -1);
        errorFd_ = std::exchange(other.errorFd_, -1);
        ended_ = other.ended_;
        exitStatus_ = other.exitStatus_;
        signal_ = other.signal_;
        errorOutput_ = std::move(other.errorOutput_);
    }
    return *this;
}

Process::~Process()
{
    if (pid_ > 0 && !ended_)
        stop();
    if (errorFd_ >= 0)
        ::close(errorFd_);
}

void Process::drain()
{
    char buffer[4096];
    while (errorFd_ >= 0) {
        const ssize_t n = ::read(errorFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // At the end (or on an error), the pipe is done with; EAGAIN means more may come.
            if (n == 0 || errno != EAGAIN) {
                ::close(errorFd_);
                errorFd_ = -1;
            }
            return;
        }
        const std::size_t room = kMaxCapturedBytes - std::min(kMaxCapturedBytes, errorOutput_.size());
        errorOutput_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
}

void Process::reap(int options)
{
    if (pid_ <= 0 || ended_)
        return;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (done == 0)
        return;
    ended_ = true;
    if (done < 0) {
        exitStatus_ = -1; // not ours to wait for any more: nothing to learn
        return;
    }
    if (WIFEXITED(status)) {
        exitStatus_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exitStatus_ = -1;
        signal_ = WTERMSIG(status);
    }
}

bool Process::running()
{
    drain();
    reap(WNOHANG);
    if (ended_)
        drain(); // what it wrote last
    return pid_ > 0 && !ended_;
}

void Process::stop()
{
    if (pid_ <= 0 || ended_)
        return;
    ::kill(pid_, SIGTERM);
    reap(0);
    drain();
}

Process startCapturedProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workingDirectory)
{
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    Launch launch(program, args, workingDirectory);
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0)
        fail("Starting the program", program, errno);
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(errors[0]);
        ::close(errors[1]);
        launch.forkFailed(err);
    }
    if (child == 0)
        launch.run(true, errors[1]);
    ::close(errors[1]);
    Process process;
    process.pid_ = child;
    process.errorFd_ = errors[0];
    ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    if (const int err = launch.awaitStart()) {
        process.reap(0);
        fail("Starting the program", program, err);
    }
    return process;
}

} // namespace fl
