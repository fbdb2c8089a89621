/*
 * Tests the platform layer: path joining, word lists, wildcard matching, letter-case-blind path
 * lookup, text and byte writes that replace files whole, refusal of files that are not regular,
 * folder listing, and starting programs either on their own or with their error output captured.
 * The helpers at the top list a folder in name order, poll for a file to appear, and run a call in
 * a child process so a read that would block cannot stall the suite. TempDir gives scratch folders
 * and slurp reads files back byte for byte.
 */
#include "base/Error.h"
#include "base/Platform.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

// Lists every entry through the standard library, hidden and temporary names included, sorted by
// name, so a leftover from a write would show.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool waitFor(const std::string& path)
{
    // 500 polls of 10 ms give a program started in the background about five seconds to create the
    // file.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs work in a child process: true when it threw fl::Error within five seconds. A work that
// hangs (a FIFO opened for reading) is killed, and counts as false.
template <typename Work>
bool refusedInTime(Work work)
{
    const pid_t child = ::fork();
    // The child exits 0 only when work threw fl::Error; a normal return gives 1 and any other
    // exception ends it abnormally, both counted as false. _exit leaves without running the test
    // framework's exit handlers in the copy.
    if (child == 0) {
        int code = 1;
        try {
            work();
        } catch (const fl::Error&) {
            code = 0;
        }
        ::_exit(code);
    }
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        // WNOHANG lets the parent check every 10 ms without blocking on a child that hangs.
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // A child still running after about five seconds was killed and reaped above, and counts as
    // refused too late.
    return false;
}

} // namespace

TEST(JoinPath, JoinsWithExactlyOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // No separator is doubled, and none is added next to an empty part: an empty folder leaves the
    // name as it is, so /b stays absolute, and an empty name gives the folder.
    for (const auto& c : std::vector<Case>{{"a", "b", "a/b"},
                                           {"a/", "b", "a/b"},
                                           {"/", "b", "/b"},
                                           {"a", "/b", "a/b"},
                                           {"", "b", "b"},
                                           {"", "/b", "/b"},
                                           {"a", "", "a"}}) {
        EXPECT_EQ(fl::joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    }
    EXPECT_EQ(fl::joinPath("q3", "models", "players", "walker"), "q3/models/players/walker");
}

TEST(ListInWords, CommasThenAndBeforeTheLast)
{
    using Items = std::vector<std::string>;
    // An empty list gives empty text, one item stands alone, and only the last pair is joined by
    // and.
    EXPECT_EQ(fl::listInWords(Items{}), "");
    EXPECT_EQ(fl::listInWords(Items{"a"}), "a");
    EXPECT_EQ(fl::listInWords(Items{"a", "b"}), "a and b");
    EXPECT_EQ(fl::listInWords(Items{"a", "b", "c", "d"}), "a, b, c and d");
}

TEST(Wildcards, MatchIgnoringLetterCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // * takes any run of characters including none, ? exactly one, and the whole name must match.
    // The long run of a against four stars and a missing b is a case where plain backtracking
    // tries very many splits; it must still end false.
    const Case cases[] = {
        {"*.tga", "red.TGA", true},
        {"*.TGA", "Red.tga", true},
        {"*.tga", "x.tga.bak", false},
        {"h?ad*", "HEAD_red.jpg", true},
        {"h?ad*", "hd", false},
        {"icon_red.*", "icon_red.TGA", true},
        {"icon_red.*", "icon_red", false},
        {"icon_red.*", "icon_red.", true},
        {"*", "", true},
        {"a?c", "ac", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "xxaxxbxxc", false},
        {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"exact", "Exact", true},
        {"exact", "exactly", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fl::matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(CaseBlindPaths, EveryExistingComponentMatchesItsStoredName)
{
    TempDir dir;
    // Every stored folder name differs in case from the names asked for below.
    dir.write("Baseq3/MODELS/Players/walker/Head_Red.skin", "x");

    // findFile gives only the last part as stored; resolvePath rebuilds the whole path with stored
    // spellings and keeps the missing tail new/File.txt as written.
    EXPECT_EQ(fl::findFile(dir.path() + "/baseq3/models/players/WALKER/head_red.SKIN"), "Head_Red.skin");
    EXPECT_EQ(fl::resolvePath(dir.path() + "/baseq3/models/players/walker/new/File.txt"),
              dir.path() + "/Baseq3/MODELS/Players/walker/new/File.txt");
    // A trailing slash is accepted; a missing file gives empty text.
    EXPECT_TRUE(fl::folderExists(dir.path() + "/BASEQ3/models/players/"));
    EXPECT_EQ(fl::findFolder(dir.path() + "/baseq3/models/players/"), "Players");
    EXPECT_EQ(fl::findFile(dir.path() + "/baseq3/models/missing"), "");
}

TEST(CaseBlindPaths, ExactMatchWinsThenFirstInNameOrder)
{
    TempDir dir;
    dir.write("vanto.cfg", "exact");
    dir.write("VANTO.CFG", "upper");
    dir.write("Vanto.cfg", "mixed");
    // The exact spelling wins; otherwise the first match in byte order, where VANTO.CFG precedes
    // Vanto.cfg because upper-case letters sort before lower-case ones.
    EXPECT_EQ(fl::findFile(dir.path() + "/vanto.cfg"), "vanto.cfg");
    EXPECT_EQ(fl::findFile(dir.path() + "/vanto.CFG"), "VANTO.CFG");
}

TEST(CaseBlindPaths, FileSearchSkipsFoldersFolderSearchTakesBoth)
{
    TempDir dir;
    dir.make("thing");
    dir.write("THING", "file");
    dir.make("folder");
    // thing the folder and THING the file differ only in case: findFile skips the folder and
    // findFolder skips the file.
    EXPECT_EQ(fl::findFile(dir.path() + "/thing"), "THING");
    EXPECT_EQ(fl::findFolder(dir.path() + "/thing"), "thing");
    EXPECT_EQ(fl::findFile(dir.path() + "/folder"), "");
    EXPECT_EQ(fl::findFolder(dir.path() + "/FOLDER"), "folder");
    // THING/ is found as the folder thing, while ONLYFILE matches only a file and so is no folder.
    EXPECT_TRUE(fl::folderExists(dir.path() + "/THING/"));
    dir.write("onlyfile", "");
    EXPECT_FALSE(fl::folderExists(dir.path() + "/ONLYFILE"));
}

TEST(CaseBlindPaths, RelativeNamesResolveAgainstTheCurrentDirectory)
{
    TempDir dir(true);
    dir.write("CFGFILES/Walker.CFG", "x");
    // Relative names are looked up from the current directory, which TempDir(true) is relied on to
    // set, and readBytes resolves case the same way.
    EXPECT_EQ(fl::findFile(fl::joinPath("cfgfiles", "walker.cfg")), "Walker.CFG");
    EXPECT_EQ(fl::readBytes("cfgfiles/walker.cfg"), "x");
}

TEST(TextFiles, WritesCrLfAndReplacesTheStoredNameInAnyCase)
{
    TempDir dir;
    dir.write("bots/bob_c.c", "old");
    // Writing Bob_c.c replaces the stored bob_c.c under its stored name instead of adding a second
    // file; each line, the empty one and the last included, ends in CR LF.
    fl::writeTextFile(dir.path() + "/bots/Bob_c.c", {"one", "", "three"});
    EXPECT_EQ(entries(dir.path() + "/bots"), std::vector<std::string>{"bob_c.c"});
    EXPECT_EQ(slurp(dir.path() + "/bots/bob_c.c"), "one\r\n\r\nthree\r\n");

    fl::writeTextFile(dir.path() + "/empty.txt", {});
    EXPECT_EQ(slurp(dir.path() + "/empty.txt"), "");
}

TEST(TextFiles, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.write("keep.txt", "old content");
    // A file size limit makes the write itself fail, even for root.
    rlimit saved{};
    // The limit is lowered to 16 bytes so writing 100 bytes fails; SIGXFSZ is ignored so the write
    // returns an error instead of the signal ending the process. Both are restored afterwards.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    EXPECT_THROW(fl::writeTextFile(path, {std::string(100, 'x')}), fl::Error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(slurp(path), "old content");
    // The old content is intact and no temporary file remains beside it.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"keep.txt"});
}

TEST(TextFiles, FailuresCarryOperationPathAndReason)
{
    TempDir dir;
    const std::string missing = dir.path() + "/no/such/folder/file.txt";
    try {
        fl::writeTextFile(missing, {"x"});
        FAIL() << "no error";
    } catch (const fl::Error& error) {
        // The error keeps the operation, the path and the system's message apart, and what()
        // includes the path.
        EXPECT_EQ(error.operation(), "Writing the file");
        EXPECT_EQ(error.path(), missing);
        EXPECT_EQ(error.reason(), "No such file or directory");
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos);
    }
    EXPECT_THROW(fl::readLines(dir.path() + "/missing.cfg"), fl::Error);
    // Creating a folder that exists already is an error.
    EXPECT_THROW(fl::createFolder(dir.path()), fl::Error);
    EXPECT_THROW(fl::copyFile(dir.path() + "/missing", dir.path() + "/target"), fl::Error);
}

TEST(TextFiles, LinesEndAtCrLfLoneLfOrLoneCr)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF, LF and CR each end a line, a last line without an end still counts, and a final end
    // adds no empty line. LF followed by CR is two ends, and so is CR then CR LF, each giving an
    // empty line. A zero byte stays inside its line.
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(fl::splitLines(c.text), c.lines);
        EXPECT_EQ(fl::readLines(dir.write("t.txt", c.text)), c.lines);
    }
}

TEST(TextFiles, AHugeLineIsRefused)
{
    TempDir dir;
    // One byte over kMaxLineLength, with no line end at all.
    const std::string path = dir.write("huge.cfg", std::string(fl::kMaxLineLength + 1, 'a'));
    EXPECT_THROW(fl::readLines(path), fl::Error);
}

TEST(Folders, CreateCopyAndList)
{
    TempDir dir;
    fl::createFolder(dir.path() + "/botfiles");
    // BOTFILES finds the folder made above, so only bots is added inside it.
    fl::createFolder(dir.path() + "/BOTFILES/bots");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/botfiles/bots"));

    dir.write("src.bin", std::string("a\0b\r\n", 5));
    dir.write("botfiles/bots/TARGET.BIN", "old");
    // Both paths are found without regard to case; the existing TARGET.BIN is overwritten under
    // its stored name, and the bytes, zero and CR LF included, arrive unchanged.
    fl::copyFile(dir.path() + "/SRC.bin", dir.path() + "/botfiles/bots/target.bin");
    EXPECT_EQ(slurp(dir.path() + "/botfiles/bots/TARGET.BIN"), std::string("a\0b\r\n", 5));

    dir.make("zeta");
    dir.make(".hidden");
    dir.make("Alpha");
    dir.write("beta.txt", "");
    // true lists folders, hidden ones included, and false lists files; both come in byte order, so
    // .hidden precedes Alpha and Alpha precedes botfiles.
    EXPECT_EQ(fl::listFolder(dir.path(), true), (std::vector<std::string>{".hidden", "Alpha", "botfiles", "zeta"}));
    EXPECT_EQ(fl::listFolder(dir.path(), false), (std::vector<std::string>{"beta.txt", "src.bin"}));
}

TEST(HostileFiles, OnlyRegularFilesAreReadCopiedOrListed)
{
    TempDir dir;
    dir.write("plain.tga", "image");
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo.tga").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path() + "/zero.tga");
    fs::create_symlink(dir.path() + "/gone.tga", dir.path() + "/dangling.tga");
    dir.make("folder.tga");
    // Larger than any file the wizard reads, without taking the space.
    fs::resize_file(dir.write("huge.tga", ""), fl::kMaxFileSize + 1);

    // Every name ends in .tga but is a FIFO, a link to /dev/zero, a dangling link, a folder, or a
    // regular file one byte over kMaxFileSize; each read and copy must throw fl::Error within
    // about five seconds rather than block or read without end.
    for (const char* name : {"fifo.tga", "zero.tga", "dangling.tga", "folder.tga", "huge.tga"}) {
        const std::string path = dir.path() + "/" + name;
        EXPECT_TRUE(refusedInTime([&] { fl::readBytes(path); })) << name;
        EXPECT_TRUE(refusedInTime([&] { fl::readLines(path); })) << name;
        EXPECT_TRUE(refusedInTime([&] { fl::copyFile(path, dir.path() + "/copy.tga"); })) << name;
    }
    EXPECT_FALSE(fs::exists(dir.path() + "/copy.tga"));
    // huge.tga is listed because it is a regular file, and only reading it is refused; the FIFO,
    // the device link, the dangling link and the folder are left out.
    EXPECT_EQ(fl::listFolder(dir.path(), false), (std::vector<std::string>{"huge.tga", "plain.tga"}));
    EXPECT_EQ(fl::readBytes(dir.path() + "/plain.tga"), "image");
}

TEST(TextFiles, ANewFileNeverTakesThePlaceOfAnything)
{
    TempDir dir;
    const std::string folder = dir.path();
    fl::writeNewFile(folder + "/new.tga", "new");
    EXPECT_EQ(slurp(folder + "/new.tga"), "new");

    dir.write("Taken.TGA", "old");
    fl::linkFile(folder + "/nowhere", folder + "/dangling.tga");
    ::mkfifo((folder + "/fifo.tga").c_str(), 0600);
    // Each name is taken already: by the written file, by Taken.TGA under another case, by the
    // dangling link, or by the FIFO.
    for (const char* name : {"new.tga", "taken.tga", "TAKEN.tga", "dangling.tga", "fifo.tga"}) {
        try {
            fl::writeNewFile(folder + "/" + name, "replaced");
            ADD_FAILURE() << name << " was replaced";
        } catch (const fl::Error& error) {
            EXPECT_EQ(error.reason(), "a file of that name exists already") << name;
        }
    }
    EXPECT_EQ(slurp(folder + "/new.tga"), "new");
    EXPECT_EQ(slurp(folder + "/Taken.TGA"), "old");
    EXPECT_TRUE(fl::isSymbolicLink(folder + "/dangling.tga"));
    // Writing through the dangling link would have created nowhere; it stays absent.
    EXPECT_FALSE(std::filesystem::exists(folder + "/nowhere"));
    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 4u);
}

TEST(TextFiles, ANameThatFitsTheFileSystemCanBeWrittenAndLinked)
{
    TempDir dir;
    // The longest name most file systems take: the temporary name must not be longer.
    const std::string name(255, 'n');
    const std::string path = dir.path() + "/" + name;
    fl::writeTextFile(path, {"one"});
    EXPECT_EQ(slurp(path), "one\r\n");
    fl::writeBytes(path, "two");
    EXPECT_EQ(slurp(path), "two");
    const std::string link = dir.path() + "/" + std::string(255, 'l');
    fl::linkFile(path, link);
    EXPECT_TRUE(fl::isSymbolicLink(link));
    // Only the file and its link remain, the link first since l sorts before n.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{std::string(255, 'l'), name}));
}

TEST(StartProcess, RunsTheProgramInItsFolderWithArgumentsKeptWhole)
{
    TempDir dir;
    const std::string work = dir.make("Work Folder");
    // Blanks and option-like text stay one argument each; nothing goes through a shell.
    fl::startProcess("/usr/bin/touch", {"--", "a b; rm -rf x", "-rP"}, dir.path() + "/work folder");
    // The folder was made as Work Folder and asked for as work folder, so it is found case-blind;
    // -- ends touch's options, making -rP a file name.
    ASSERT_TRUE(waitFor(work + "/-rP"));
    EXPECT_TRUE(waitFor(work + "/a b; rm -rf x"));
}

TEST(StartProcess, AProgramThatCannotStartThrows)
{
    TempDir dir;
    // A missing program, one without execute permission, and a missing working folder each throw.
    EXPECT_THROW(fl::startProcess(dir.path() + "/wzzip", {}, dir.path()), fl::Error);
    const std::string notExecutable = dir.write("wzzip", "not a program");
    ::chmod(notExecutable.c_str(), 0644);
    EXPECT_THROW(fl::startProcess(notExecutable, {}, dir.path()), fl::Error);
    EXPECT_THROW(fl::startProcess("/usr/bin/touch", {"x"}, dir.path() + "/missing"), fl::Error);
}

TEST(StartProcess, BothStartersSayWhyTheProgramDidNotStart)
{
    TempDir dir;
    const std::string work = dir.make("work");
    // Found and a file, so only the started process itself can find out that it does not run.
    const std::string notExecutable = dir.write("plain", "#!/bin/sh\n");
    ::chmod(notExecutable.c_str(), 0644);
    const std::string noInterpreter = dir.write("orphan", "#!/nowhere/interpreter\n");
    ::chmod(noInterpreter.c_str(), 0755);
    struct Case {
        std::string program;
        int error;
    };
    const std::vector<std::function<void(const std::string&)>> starters = {
        [&](const std::string& program) { fl::startProcess(program, {}, work); },
        [&](const std::string& program) { fl::startCapturedProcess(program, {}, work); },
    };
    // Both files exist, so only the child's exec fails: without execute permission it gives
    // EACCES, and with a missing #! interpreter ENOENT. Both starters must carry that code back to
    // the parent and throw it.
    for (const Case& c : {Case{notExecutable, EACCES}, Case{noInterpreter, ENOENT}}) {
        for (std::size_t starter = 0; starter < starters.size(); ++starter) {
            SCOPED_TRACE(c.program + " by starter " + std::to_string(starter));
            try {
                starters[starter](c.program);
                ADD_FAILURE() << "started";
            } catch (const fl::Error& error) {
                EXPECT_EQ(error.operation(), "Starting the program");
                EXPECT_EQ(error.path(), c.program);
                EXPECT_EQ(error.reason(), fl::systemReason(c.error));
            }
        }
    }

    // In a scratch folder, the watcher still removes the folder when its program did not start.
    std::string scratchPath;
    {
        // Leaving the scope ends the ScratchFolder; its removal is polled for up to about five
        // seconds rather than expected at once.
        fl::ScratchFolder scratch("fl-start-test-");
        scratchPath = scratch.path();
        EXPECT_THROW(scratch.startProcess(noInterpreter, {}), fl::Error);
    }
    for (int i = 0; i < 500 && fs::exists(scratchPath); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(scratchPath));
}

namespace {

// Polls the process as a timer would, up to 10 s; true when it ended.
bool awaitEnd(fl::Process& process)
{
    for (int i = 0; i < 1000 && process.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !process.running();
}

} // namespace

TEST(CapturedProcess, HowItEndedAndWhatItSaid)
{
    TempDir dir;
    const std::string work = dir.make("Work Folder");
    struct Case {
        const char* script;
        int status;
        int signal;
        std::string said;
    };
    // Each script receives a b; rm -rf x as $1, with sh as $0. A death by signal gives exit status
    // -1, and of the 200000 bytes written to stderr only kMaxCapturedBytes are kept.
    const Case cases[] = {
        {"touch -- \"$1\"; echo out", 0, 0, ""}, // in its folder, an argument kept whole, stdout not kept
        {"echo \"no room\" >&2; exit 1", 1, 0, "no room\n"},
        {"head -c 200000 /dev/zero | tr '\\0' e >&2; exit 3", 3, 0, std::string(fl::Process::kMaxCapturedBytes, 'e')},
        {"echo dying >&2; kill -KILL $$", -1, SIGKILL, "dying\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        fl::Process process = fl::startCapturedProcess("/bin/sh", {"-c", c.script, "sh", "a b; rm -rf x"}, work);
        ASSERT_TRUE(awaitEnd(process));
        EXPECT_EQ(process.exitStatus(), c.status);
        EXPECT_EQ(process.signal(), c.signal);
        EXPECT_EQ(process.succeeded(), c.status == 0);
        EXPECT_TRUE(process.errorOutput() == c.said) << process.errorOutput().size();
    }
    // Made by the first script's touch, so the program ran in the working folder with its argument
    // whole.
    EXPECT_TRUE(fs::exists(work + "/a b; rm -rf x"));
    EXPECT_THROW(fl::startCapturedProcess(dir.path() + "/missing", {}, work), fl::Error);
    EXPECT_THROW(fl::startCapturedProcess("/bin/true", {}, dir.path() + "/missing"), fl::Error);
}

TEST(CapturedProcess, RunningDoesNotBlockAndStopEndsIt)
{
    TempDir dir;
    fl::Process process = fl::startCapturedProcess("/bin/sh", {"-c", "echo started >&2; exec sleep 30"}, dir.path());
    const auto start = std::chrono::steady_clock::now();
    // running() answers at once while sleep is under way, and stop() ends the program by SIGTERM
    // well inside ten seconds.
    EXPECT_TRUE(process.running());
    process.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(process.running());
    EXPECT_EQ(process.signal(), SIGTERM);
    EXPECT_FALSE(process.succeeded());

    // A handle dropped while its program runs stops it; no zombie stays.
    pid_t pid = 0;
    {
        fl::Process dropped = fl::startCapturedProcess("/bin/sh", {"-c", "echo $$ > pid; exec sleep 30"}, dir.path());
        ASSERT_TRUE(waitFor(dir.path() + "/pid"));
        // A short pause lets the shell finish writing the number after the file appears.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pid = std::stoi(slurp(dir.path() + "/pid"));
    }
    // Signal 0 only tests for the process; it fails, so the process is gone and not even a zombie
    // remains, as an unreaped child would still answer.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Volumes, OfferTheRootAndTheHomeFolderButNoSystemMounts)
{
    const auto roots = fl::volumeRoots();
    ASSERT_GE(roots.size(), 1u);
    EXPECT_EQ(roots[0], "/");
    for (const auto& root : roots) {
        EXPECT_TRUE(fl::folderExists(root)) << root;
        EXPECT_NE(root.rfind("/proc", 0), 0u) << root;
        EXPECT_NE(root.rfind("/sys", 0), 0u) << root;
    }
}

namespace {

// The listing as text: "name kind" per entry, "~" marking a link, then the problem if any.
std::string shown(const fl::FolderListing& listing)
{
    // Indexed by the kind's enum value, so this order must match the enum's order.
    static const char* const kKinds[] = {"missing", "file", "folder", "other"};
    std::string text;
    for (const auto& entry : listing.entries)
        text += entry.name + (entry.link ? " ~" : " ") + kKinds[static_cast<int>(entry.kind)] + "\n";
    if (!listing.problem.empty())
        text += "problem: " + listing.problem + "\n";
    return text;
}

} // namespace

TEST(FolderLister, EveryEntryWithWhatItNamesInByteOrder)
{
    TempDir dir;
    const std::string folder = dir.make("Models/Players");
    dir.write("Models/Players/b.tga", "b");
    dir.write("Models/Players/A.TGA", "a");
    dir.make("Models/Players/walker");
    fs::create_directory_symlink("walker", folder + "/to_walker");
    fs::create_symlink("b.tga", folder + "/to_b");
    fs::create_symlink("gone.tga", folder + "/to_nothing");
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0644), 0);
    // Byte order puts A.TGA before b.tga; links are marked ~ and classed by what they point to, a
    // dangling one as missing, and the FIFO is other.
    const std::string expected = "A.TGA file\nb.tga file\nfifo other\nto_b ~file\nto_nothing ~missing\n"
                                 "to_walker ~folder\nwalker folder\n";

    // Case-blind, the folder is found in any spelling; exactly, only as stored.
    EXPECT_EQ(shown(fl::readFolder(dir.path() + "/models/PLAYERS")), expected);
    EXPECT_EQ(shown(fl::readFolder(folder, fl::NameCase::Exact)), expected);
    // An exact lookup in the wrong case throws by default, or with Report gives an empty listing
    // whose problem is the ENOENT message.
    EXPECT_THROW(fl::readFolder(dir.path() + "/models/players", fl::NameCase::Exact), fl::Error);
    EXPECT_EQ(shown(fl::readFolder(dir.path() + "/models/players", fl::NameCase::Exact, fl::Unreadable::Report)),
              "problem: " + fl::systemReason(ENOENT) + "\n");
    // A file is no folder, whichever way it is asked.
    EXPECT_EQ(fl::readFolder(folder + "/b.tga", fl::NameCase::Exact, fl::Unreadable::Report).problem,
              fl::systemReason(ENOTDIR));
    // listFolder keeps regular files and links to them, while listNonFolders keeps every entry
    // that is not a folder, the FIFO and dangling link included.
    EXPECT_EQ(fl::listFolder(dir.path() + "/models/PLAYERS", false),
              (std::vector<std::string>{"A.TGA", "b.tga", "to_b"}));
    EXPECT_EQ(fl::listNonFolders(folder), (std::vector<std::string>{"A.TGA", "b.tga", "fifo", "to_b", "to_nothing"}));
}

TEST(FolderLister, AnUnreadableFolderIsReportedOrThrownAsAsked)
{
    TempDir dir;
    dir.write("game/open/a.pk3", "a");
    dir.write("game/closed/b.pk3", "b");
    fl::test::reachableForAll(dir.path());
    ::chmod((dir.path() + "/game/closed").c_str(), 0);
    // Run as an ordinary user (nobody, when the tests run as root): root reads any folder.
    const std::string result = fl::test::runUnprivileged([&] {
        // Under Report the closed folder, found case-blind as GAME/closed, yields only the EACCES
        // problem, and the open one lists normally.
        std::string text =
            shown(fl::readFolder(dir.path() + "/GAME/closed", fl::NameCase::IgnoringCase, fl::Unreadable::Report));
        text += shown(fl::readFolder(dir.path() + "/game/open", fl::NameCase::Exact, fl::Unreadable::Report));
        try {
            // Without Report the same folder throws, and its operation, path and reason are
            // recorded.
            fl::readFolder(dir.path() + "/game/closed");
            text += "not thrown\n";
        } catch (const fl::Error& error) {
            text += error.operation() + ": " + error.path() + ": " + error.reason() + "\n";
        }
        return text;
    });
    ::chmod((dir.path() + "/game/closed").c_str(), 0755);
    EXPECT_EQ(result, "problem: " + fl::systemReason(EACCES) + "\na.pk3 file\nReading the folder: " + dir.path()
                          + "/game/closed: " + fl::systemReason(EACCES) + "\n");
}
