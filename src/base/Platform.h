#pragma once

// The one platform layer. Every path the wizard opens, creates, copies or tests goes through
// here, and each existing component of it is matched ignoring letter case (an exact match wins,
// otherwise the first case-blind match in name order), as the wizard's users expect from a game
// whose files come in every letter case. New components are created as given.
// Every failure throws fl::Error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The folder separator. The layer is written for POSIX systems.
inline constexpr char kSeparator = '/';

// Joins a folder and a name with exactly one separator. Every join of the wizard uses it.
std::string joinPath(std::string_view folder, std::string_view name);
// The folder above path: "/" for an entry of the root, empty text for a bare name or the root.
std::string parentFolder(const std::string& path);

// Joins several components in order.
template <typename... Rest>
std::string joinPath(std::string_view folder, std::string_view name, Rest&&... rest)
{
    return joinPath(joinPath(folder, name), std::forward<Rest>(rest)...);
}

// An absolute, clean path without a trailing separator (except at the root), each existing
// component in its stored letter case; a relative path is taken from the current directory.
std::string normalFolder(const std::string& path);
// True when path is folder or lies below it (both clean, as normalFolder gives them).
bool isUnderFolder(const std::string& path, const std::string& folder);
// The user's home folder ($HOME, else the password database), or empty text.
std::string homeFolder();
// The roots a user can reach: "/", the home folder and the mount points of real volumes
// (block devices and network shares, not the system's own mounts).
std::vector<std::string> volumeRoots();

std::string currentDirectory();
// The full path of the running program's file.
std::string programFile();
void setCurrentDirectory(const std::string& path);

// The path as stored on disk: each existing component replaced by its case-blind match.
// Components that do not exist (and all after them) are kept as given.
std::string resolvePath(const std::string& path);

// The stored name (without folder) of the regular file that matches path, or empty text.
std::string findFile(const std::string& path);
// The same with folders included: the stored name of the matching file or folder, or empty
// text. A trailing separator is allowed.
std::string findFolder(const std::string& path);
// True when path names an existing folder (case-blind).
bool folderExists(const std::string& path);

// The stored names of the folders (folders set) or of the regular files of a folder, sorted
// ignoring letter case. Links count as what they name.
std::vector<std::string> listFolder(const std::string& path, bool folders);
// Every entry that is not a folder: regular files, and also FIFOs, devices and links to nothing,
// for a caller that reports such entries instead of passing over them. Sorted as listFolder.
std::vector<std::string> listNonFolders(const std::string& path);

void createFolder(const std::string& path);
// A new, empty folder of its own below the system's temporary folder, named prefix + a random
// part; only this user may enter it.
std::string makeTemporaryFolder(const std::string& prefix);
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
// Makes path a symbolic link to target; a file or link already at path is replaced atomically.
void linkFile(const std::string& target, const std::string& path);
// True when path itself is a symbolic link (whether or not what it names exists).
bool isSymbolicLink(const std::string& path);
// The target is created or replaced (atomically), copied in pieces; a source larger than
// kMaxFileSize is refused.
void copyFile(const std::string& source, const std::string& target);
// Gives target the source's content, whatever its size: a second name for the same file where
// both are on one file system (nothing copied), else a copy made in pieces. Only for a target
// that is read, never written.
void linkOrCopyFile(const std::string& source, const std::string& target);

// Writes the file whole, each line ending in CR LF, through a temporary file in the same folder
// that is renamed over the target: a failed write leaves the old file as it was.
void writeTextFile(const std::string& path, const std::vector<std::string>& lines);
// The same for a path already as stored on disk (as resolvePath or a listing gives it): nothing
// is matched ignoring case again, for a caller that writes many new files into one large folder
// and knows from its own listing that no other spelling of the name is there.
void writeTextFileAsStored(const std::string& path, const std::vector<std::string>& lines);
void writeBytes(const std::string& path, std::string_view bytes);
// The same for a new file only: a file (or anything else) already at path, in any letter case,
// is never replaced; that throws fl::Error. The check and the write are one step on disk, so a
// file that appears meanwhile is not replaced either.
void writeNewFile(const std::string& path, std::string_view bytes);
// Reads regular files only (a FIFO, a device or a folder is refused); a file larger than
// kMaxFileSize is refused.
inline constexpr std::size_t kMaxFileSize = 256u << 20;
std::string readBytes(const std::string& path);
// The size in bytes of the regular file at path.
std::uint64_t fileSize(const std::string& path);
// The regular file's size and last change (in nanoseconds), which together tell that it changed.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp& other) const { return size == other.size && modified == other.modified; }
};
FileStamp fileStamp(const std::string& path);
// The same with a smaller bound, checked before anything is read.
std::string readBytesAtMost(const std::string& path, std::size_t maxBytes);
// At most maxBytes from the start of the file.
std::string readBytesPrefix(const std::string& path, std::size_t maxBytes);

// A regular file read in pieces at any offset, for formats whose index sits at the end (a zip's
// directory): only the pieces asked for are read. Throws fl::Error as readBytes() does.
class FileReader {
public:
    explicit FileReader(const std::string& path);
    // The same for a path already as stored on disk (as resolvePath gives it): nothing is
    // matched ignoring case again, for a caller that reads the same file many times.
    struct AsStored {};
    FileReader(const std::string& path, AsStored);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    // Up to count bytes from offset at; fewer at the end of the file, none past it.
    std::string read(std::uint64_t at, std::size_t count) const;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Lines split where CR LF, a lone LF or a lone CR ends them; the last line may lack an end.
// A line longer than kMaxLineLength is refused, so that any bytes are safe to read.
inline constexpr std::size_t kMaxLineLength = 1 << 20;
std::vector<std::string> splitLines(std::string_view text);
std::vector<std::string> readLines(const std::string& path);
// The items as a sentence lists them: "a", "a and b", "a, b and c".
std::string listInWords(const std::vector<std::string>& items);

// Starts a program without a window and without waiting, from an argument vector (never a
// shell), in the given working directory. program is a path to the program file; args are the
// arguments after the program name.
void startProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingDirectory);

// ASCII letters folded to lower case, for case-blind comparisons of file names. The game
// compares its names so too (Q_stricmp): this is the one fold for both.
char foldCase(char c);
std::string foldCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// True when name matches pattern, "*" standing for any run of characters and "?" for one,
// letters matched ignoring case.
bool matchesWildcard(std::string_view pattern, std::string_view name);

} // namespace fl

namespace fl {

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
