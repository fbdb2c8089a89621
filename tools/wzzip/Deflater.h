#pragma once

// Deflates the listed files on every core while libzip writes the archive, a bounded amount ahead
// of it, in the order the archive holds them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace wzzip {

// One listed file to deflate. Its outcome is read by the writer only after Deflater::take.
struct Job {
    enum class State { Waiting, Running, Done, Dropped };

    std::string path;
    std::uint64_t size = 0; // as listed
    int level = 0;

    // The outcome. The file stays open so that the writer can tell whether it changed since.
    bool deflated = false;                  // else stored as the file is
    std::unique_ptr<unsigned char[]> bytes; // what the entry holds, unless it is in spill or read from fd
    std::uint64_t entrySize = 0;            // the entry's data: the deflated or the stored bytes
    std::uint32_t crc = 0;
    int fd = -1;
    int spill = -1;    // a large file's deflated data, in an unlinked file
    std::string error; // the reason for the user, when the file could not be deflated

    State state = State::Waiting;
    std::uint64_t charged = 0; // memory counted against the bound while the job runs or waits
};

class Deflater {
public:
    // Files up to this size are deflated whole in memory (with libdeflate); larger ones as a
    // stream (with zlib) into a spill file in spillFolder, so that no file needs more memory than
    // this twice over.
    static constexpr std::uint64_t kWholeFile = 20u << 20;

    // workers 0: one per core. memory: how much file and deflated data may wait at once.
    Deflater(std::string spillFolder, unsigned workers = 0, std::uint64_t memory = 32u << 20);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    Job* add(const std::string& path, std::uint64_t size, int level);
    // Starts deflating the jobs in this order, the one in which the writer takes them.
    void start(std::vector<Job*> order);
    // Waits for the job's outcome; a job no worker has begun is done here and now, and while a
    // worker runs it, the caller deflates later jobs.
    Job& take(Job* job);
    // The writer is done with the job (or never needs it): its memory and files are freed.
    void release(Job* job);

private:
    void work();
    // Runs a job that is waiting, the lock held on entry and on return but not while it runs.
    void runLocked(Job& job, std::unique_lock<std::mutex>& lock);
    void run(Job& job);
    void deflate(Job& job);
    bool canBegin(const Job& job) const;
    void finish(Job& job);

    std::string spillFolder_;
    unsigned workers_;
    std::uint64_t memory_;
    std::size_t maxOpen_;
    std::deque<Job> jobs_;
    std::vector<Job*> order_;
    std::size_t next_ = 0;
    std::uint64_t charged_ = 0;
    std::size_t open_ = 0; // jobs begun and not released, each holding a file open
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable room_; // workers wait for a job they may begin
    std::condition_variable done_; // the writer waits for the job it takes
    Job* awaited_ = nullptr;
    std::vector<std::thread> threads_;
};

} // namespace wzzip
