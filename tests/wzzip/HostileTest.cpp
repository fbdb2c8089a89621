// wzzip under hostile input and bad timing, each case beside Info-ZIP zip on the same input where
// zip has an answer. Cases that need an ordinary user run as nobody when the tests run as root.
#include "support/Run.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using fl::test::slurp;
using fl::test::TempDir;

namespace {

using Result = fl::test::RunResult;

// Runs a shell script in folder, stderr joined to the output, killed when it hangs. $W is wzzip.
Result run(const std::string& folder, const std::string& script, bool asNobody = false)
{
    std::vector<std::string> argv{"timeout", "-s", "KILL", "300"};
    if (asNobody && ::geteuid() == 0)
        argv.insert(argv.end(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    argv.insert(argv.end(), {"sh", "-c", script});
    return fl::test::runProgram(argv, {folder, {std::string("W=") + WZZIP_PROGRAM}});
}

std::set<std::string> folderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The names of the file entries (not folders), sorted, so that two archivers can be compared.
std::string storedFiles(const std::string& folder, const std::string& archive)
{
    return fl::test::runProgram({"sh", "-c", "unzip -Z1 \"$1\" | grep -v '/$' | sort", "sh", archive}, {folder}).output;
}

bool hasZip64End(const std::string& bytes)
{
    // Without a comment, the zip64 locator sits right before the 22-byte end record.
    const std::size_t end = bytes.size() >= 22 ? bytes.size() - 22 : 0;
    return end >= 20 && bytes.compare(end - 20, 4, "PK\x06\x07") == 0;
}

struct Case {
    const char* name;
    const char* row;     // what the case shows, named when it fails
    const char* prepare; // shell, run as root in an empty folder
    bool asNobody;       // the command runs as an ordinary user
    const char* command; // shell, in the same folder
    int status;          // the command's exit status
    const char* says;    // text the output must hold
    const char* stored;  // x.pk3's names afterwards in archive order; "=" unchanged; nullptr absent
    const char* zip;     // zip's command on the same input, writing x.zip; nullptr when zip has no answer
    int zipStatus;
};

// 40 MB that deflate cannot shrink: a run that lasts while the case acts on it.
#define BIG_FILE "head -c 40000000 /dev/urandom > big.tga; "
// Waits until a file besides the N that were there shows up: the new archive is being written.
#define WHILE_WRITING(n) "while [ $(ls -A | wc -l) -le " #n " ]; do sleep 0.01; done; "

const Case kCases[] = {
    {"Lock", "a second run waits for the first and both updates end up in the archive",
     "echo a > a.txt; echo a.txt > l; $W -arP x.pk3 @l; " BIG_FILE "echo big.tga > lb; echo c > c.txt; echo c.txt > lc",
     false, "$W -arP x.pk3 @lb & p=$!; " WHILE_WRITING(7) "$W -arP x.pk3 @lc; s=$?; wait $p && exit $s", 0,
     "x.pk3: waiting for another wzzip to finish with it", "a.txt\nbig.tga\nc.txt\n", nullptr, 0},
    {"ReadOnly", "a read-only archive is refused",
     "echo a > a.txt; echo a.txt > l; $W -arP x.pk3 @l; zip -q x.zip a.txt; echo b > b.txt; echo b.txt > l; "
     "chmod 444 x.pk3 x.zip",
     true, "$W -arP x.pk3 @l", 1, "x.pk3: the archive is read-only; it is left as it is", "=", "zip -q x.zip b.txt",
     15},
    {"Nul", "a list line holding NUL is refused", "mkdir work; echo secret > secret.txt; printf '..\\0x\\n' > work/l",
     false, "cd work && $W -arP x.pk3 @l", 1, "..\\x00x: refused: the line holds a NUL byte", nullptr, nullptr, 0},
    {"EntryCap", "folder entries count toward the entry cap, and no zip64 end record is written",
     "seq -f d%05g 33000 | xargs mkdir; seq -f d%05g/f 33000 | xargs touch; seq -f d%05g/f 33000 > l", false,
     "$W -arP x.pk3 @l; s=$?; unzip -Z1 x.pk3 | wc -l; exit $s", 1,
     "would outgrow the zip format without zip64\n65534\n", "", nullptr, 0},
    {"UnreadableFolder", "-r reports an unreadable folder and stores the rest",
     "mkdir -p t/a t/b t/c; echo 1 > t/a/x; echo 2 > t/b/y; echo 3 > t/c/z; chmod 000 t/b; echo t > l", true,
     "$W -arP x.pk3 @l", 1, "t/b: the folder cannot be read", "t/\nt/a/\nt/a/x\nt/c/\nt/c/z\n", "zip -qr x.zip t", 0},
    {"SigTerm", "SIGTERM while writing removes the temporary file",
     "echo a > a.txt; echo a.txt > l; $W -arP x.pk3 @l; " BIG_FILE "echo big.tga > l", false,
     "$W -arP x.pk3 @l & " WHILE_WRITING(4) "kill -TERM $!; wait $!", 128 + 15, "", "=", nullptr, 0},
    {"NewSigTerm", "SIGTERM while a new archive is written leaves the old one and no temporary file",
     "echo a > a.txt; echo a.txt > l; $W -arP x.pk3 @l; " BIG_FILE "echo big.tga > l", false,
     "$W -nrP x.pk3 @l & " WHILE_WRITING(4) "kill -TERM $!; wait $!", 128 + 15, "", "=", nullptr, 0},
    // A shell starts background commands with SIGINT ignored; env gives it its default back.
    {"SigInt", "SIGINT while writing removes the temporary file",
     "echo a > a.txt; echo a.txt > l; $W -arP x.pk3 @l; " BIG_FILE "echo big.tga > l", false,
     "env --default-signal=INT $W -arP x.pk3 @l & " WHILE_WRITING(4) "kill -INT $!; wait $!", 128 + 2, "", "=", nullptr,
     0},
    {"EndOfOptions", "-- ends the options", "echo a > a.txt; echo a.txt > l", false,
     "$W -arP -- -x.pk3 @l && mv -- -x.pk3 x.pk3", 0, "", "a.txt\n", "zip -q ./-x.zip a.txt && mv -- -x.zip x.zip", 0},
    {"ListFifo", "a FIFO as list file", "mkfifo l", false, "$W -arP x.pk3 @l", 2,
     "l: the list file cannot be read: it is not a regular file", nullptr, nullptr, 0},
    {"ListDevice", "a device as list file", "", false, "$W -arP x.pk3 @/dev/zero", 2,
     "/dev/zero: the list file cannot be read: it is not a regular file", nullptr, nullptr, 0},
    {"ListFolder", "a folder as list file", "mkdir l", false, "$W -arP x.pk3 @l", 2,
     "l: the list file cannot be read: Is a directory", nullptr, nullptr, 0},
    {"ListTooLarge", "a list file too large", "echo a > a.txt; yes a.txt | head -c 20000000 > l", false,
     "$W -arP x.pk3 @l", 2, "the file is larger than 16 MB", nullptr, nullptr, 0},
    {"Vanished", "a listed file that vanishes mid-run is named and the archive stays",
     "echo a > a.txt; echo a.txt > l; $W -arP x.pk3 @l; " BIG_FILE
     "echo gone > gone.txt; printf 'big.tga\\ngone.txt\\n' > l",
     false, "$W -arP x.pk3 @l & " WHILE_WRITING(5) "rm gone.txt; wait $!", 1,
     "gone.txt: No such file or directory (the archive is unchanged)", "=", nullptr, 0},
    // LeakSanitizer cannot work under ptrace.
    {"Sync", "the archive is synced before its rename and its folder after", "echo a > a.txt; echo a.txt > l", false,
     "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=fsync,rename,renameat,renameat2 -o /dev/fd/3 "
     "$W -arP x.pk3 @l 3>&1 >/dev/null | grep -oE '(fsync|rename[a-z0-9]*)\\(' | tr -d '(' | tr '\\n' ' '",
     0, "fsync rename fsync ", "a.txt\n", nullptr, 0},
};

// The case by its name in test listings, not as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class WzzipHostile : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(WzzipHostile, HoldsAsZipDoesOrBetter)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.row);
    TempDir dir;
    const std::string folder = dir.make("s");
    // Reachable for nobody: the temporary folder itself is the owner's only.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const Result prepared = run(folder, c.prepare);
    ASSERT_EQ(prepared.status, 0) << prepared.output;
    if (c.asNobody && ::geteuid() == 0)
        ASSERT_EQ(run(folder, "chown -R nobody:nogroup .").status, 0);
    const std::string before = slurp(folder + "/x.pk3");
    const auto namesBefore = folderNames(folder);

    const Result result = run(folder, c.command, c.asNobody);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;

    const std::string after = slurp(folder + "/x.pk3");
    if (!c.stored) {
        EXPECT_FALSE(fs::exists(folder + "/x.pk3"));
    } else if (std::string(c.stored) == "=") {
        EXPECT_TRUE(after == before) << "the archive changed";
    } else {
        if (*c.stored)
            EXPECT_EQ(run(folder, "unzip -Z1 x.pk3").output, c.stored);
        EXPECT_EQ(run(folder, "unzip -tq x.pk3").status, 0);
        EXPECT_FALSE(hasZip64End(after));
    }
    // Nothing new stays behind: no temporary file, no lock file.
    for (const auto& name : folderNames(folder)) {
        if (name != "x.pk3")
            EXPECT_TRUE(namesBefore.count(name)) << name << " was left behind";
    }

    if (c.zip) {
        const Result zip = run(folder, c.zip, c.asNobody);
        EXPECT_EQ(zip.status, c.zipStatus) << zip.output;
        EXPECT_EQ(storedFiles(folder, "x.pk3"), storedFiles(folder, "x.zip")) << "zip stores other files";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WzzipHostile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
