#pragma once

// Starting programs: from an argument vector, never through a shell.

#include <cstddef>
#include <string>
#include <vector>

namespace fl {

// Starts a program without a window and without waiting, from an argument vector (never a
// shell), in the given working directory. program is a path to the program file; args are the
// arguments after the program name.
void startProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingDirectory);

// A new, empty temporary folder of its own (see makeTemporaryFolder), held by this process: a
// lock on the folder says that it is in use, from its making until the program started in it
// has ended. Then a watcher process of its own removes it with everything in it, whether or not
// this process still runs. A folder in which no program was started is removed when the object
// goes. Throws fl::Error.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::string& path() const { return path_; }
    // Starts the program in the folder as startProcess does; the folder is held while the
    // program or its watcher runs and removed when the program ends.
    void startProcess(const std::string& program, const std::vector<std::string>& args);

private:
    std::string path_;
    int fd_ = -1; // open on the folder, holding its lock
    bool handedOver_ = false;
};

// Removes the scratch folders whose names start with prefix, below the system's temporary
// folder, that are this user's and that nothing holds any longer: those left when a program
// and its watcher were killed. A folder made in the last minute is left alone. Returns the
// folders removed.
std::vector<std::string> removeUnheldScratchFolders(const std::string& prefix);

// A program started with its error output captured, for a caller that must not block while it
// runs: ask running() from a timer, then read how it ended. Dropping a handle of a program that
// still runs stops it.
class Process {
public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // Collects the error output so far and learns, without waiting, whether the program still runs.
    bool running();
    // Once it has ended: true when it exited with status 0.
    bool succeeded() const { return ended_ && exitStatus_ == 0; }
    // The exit status, or -1 when a signal ended it (signal() says which).
    int exitStatus() const { return exitStatus_; }
    int signal() const { return signal_; }
    // What the program wrote to its error output (its first kMaxCapturedBytes).
    const std::string& errorOutput() const { return errorOutput_; }
    // Asks the program to end (SIGTERM) and waits until it has.
    void stop();

    static constexpr std::size_t kMaxCapturedBytes = 64u << 10;

private:
    friend Process startCapturedProcess(const std::string&, const std::vector<std::string>&, const std::string&);
    void drain();
    void reap(int options);

    int pid_ = -1;
    int errorFd_ = -1;
    bool ended_ = false;
    int exitStatus_ = -1;
    int signal_ = 0;
    std::string errorOutput_;
};

// Starts a program from an argument vector (never a shell) in the given working directory, its
// input and output empty and its error output captured, and returns at once. Throws fl::Error
// when the program cannot be started.
Process startCapturedProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workingDirectory);

} // namespace fl
