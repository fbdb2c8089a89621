#include "Deflater.h"

#include "base/Error.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace wzzip {

namespace {

constexpr std::size_t kBlock = 1u << 20;
// What a streamed file needs while it runs: a block read, a block deflated, zlib's state.
constexpr std::uint64_t kStreamMemory = 2 * kBlock + (512u << 10);
// Every job begun holds its file open until the writer is done with it: at most this many, and at
// most half of what the process may open beyond a few for the archive itself.
constexpr std::size_t kMaxOpen = 256;

std::size_t openFilesAllowed()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMaxOpen;
    const auto spare = limit.rlim_cur > 16 ? static_cast<std::size_t>(limit.rlim_cur - 16) / 2 : 1;
    return std::clamp<std::size_t>(spare, 1, kMaxOpen);
}

const char* const kChanged = "changed while the archive was written";

// One compressor per level for each thread, made once: starting one costs more than deflating a
// small file.
class Compressors {
public:
    Compressors() = default;
    ~Compressors()
    {
        for (auto* compressor : byLevel_)
            libdeflate_free_compressor(compressor);
    }
    Compressors(const Compressors&) = delete;
    Compressors& operator=(const Compressors&) = delete;

    libdeflate_compressor* at(int level)
    {
        auto*& compressor = byLevel_.at(static_cast<std::size_t>(level));
        if (!compressor)
            compressor = libdeflate_alloc_compressor(level);
        return compressor;
    }

private:
    std::array<libdeflate_compressor*, 13> byLevel_{};
};

thread_local Compressors tCompressors;

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads exactly size bytes; false with errno 0 when the file ends before.
bool readFully(int fd, unsigned char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFully(int fd, const unsigned char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string readFailure()
{
    return errno == 0 ? kChanged : "cannot be read: " + fl::systemReason(errno);
}

// A file that is gone once closed, in folder: on the archive's file system, where the new
// archive needs the room anyway, and never left behind by a run that is stopped.
int openSpill(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::string pattern = folder + "/wzzip-XXXXXX.tmp";
    fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

std::uint64_t cost(const Job& job)
{
    return job.size <= Deflater::kWholeFile ? 2 * job.size : kStreamMemory;
}

void freeOutcome(Job& job)
{
    job.bytes.reset();
    closeQuietly(job.fd);
    closeQuietly(job.spill);
}

// The file whole in memory, deflated into a buffer one byte smaller than the file: deflate that
// does not fit there gains nothing and the file is stored.
void deflateWhole(Job& job)
{
    const auto size = static_cast<std::size_t>(job.size);
    std::unique_ptr<unsigned char[]> input(new unsigned char[size]);
    if (!readFully(job.fd, input.get(), size)) {
        job.error = readFailure();
        return;
    }
    job.crc = libdeflate_crc32(0, input.get(), size);
    std::unique_ptr<unsigned char[]> output(new unsigned char[std::max<std::size_t>(size - 1, 1)]);
    libdeflate_compressor* compressor = tCompressors.at(job.level);
    if (!compressor) {
        job.error = "the compressor cannot start";
        return;
    }
    const std::size_t deflated = libdeflate_deflate_compress(compressor, input.get(), size, output.get(), size - 1);
    job.deflated = deflated > 0;
    job.entrySize = job.deflated ? deflated : size;
    job.bytes = std::move(job.deflated ? output : input);
}

// A large file as a stream, into the spill file; given up as soon as the output is as large as the
// file, which is then stored, read from the file again by the writer.
void deflateStream(Job& job, const std::string& spillFolder)
{
    job.spill = openSpill(spillFolder);
    if (job.spill < 0) {
        job.error = "cannot be deflated in " + spillFolder + ": " + fl::systemReason(errno);
        return;
    }
    z_stream stream{};
    if (deflateInit2(&stream, job.level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
        job.error = "the compressor cannot start";
        return;
    }
    struct Ender {
        z_stream& stream;
        ~Ender() { deflateEnd(&stream); }
    } ender{stream};
    std::unique_ptr<unsigned char[]> input(new unsigned char[kBlock]);
    std::unique_ptr<unsigned char[]> output(new unsigned char[kBlock]);
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    std::uint32_t crc = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, job.size - read));
        if (!readFully(job.fd, input.get(), wanted)) {
            job.error = readFailure();
            return;
        }
        read += wanted;
        crc = libdeflate_crc32(crc, input.get(), wanted);
        stream.next_in = input.get();
        stream.avail_in = static_cast<uInt>(wanted);
        const int flush = read == job.size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = output.get();
            stream.avail_out = static_cast<uInt>(kBlock);
            result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                job.error = "the compressor failed";
                return;
            }
            const std::size_t out = kBlock - stream.avail_out;
            written += out;
            if (written >= job.size) {
                closeQuietly(job.spill); // stored instead
                job.entrySize = job.size;
                return;
            }
            if (!writeFully(job.spill, output.get(), out)) {
                job.error = "cannot be deflated in " + spillFolder + ": " + fl::systemReason(errno);
                return;
            }
        } while (stream.avail_out == 0);
    }
    if (result != Z_STREAM_END) {
        job.error = "the compressor failed";
        return;
    }
    job.deflated = true;
    job.crc = crc;
    job.entrySize = written;
}

} // namespace

Deflater::Deflater(std::string spillFolder, unsigned workers, std::uint64_t memory)
    : spillFolder_(std::move(spillFolder))
    , workers_(workers > 0 ? workers : std::max(1u, std::thread::hardware_concurrency()))
    , memory_(memory)
    , maxOpen_(openFilesAllowed())
{
}

Deflater::~Deflater()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    for (auto& thread : threads_)
        thread.join();
    for (auto& job : jobs_)
        freeOutcome(job);
}

Job* Deflater::add(const std::string& path, std::uint64_t size, int level)
{
    Job& job = jobs_.emplace_back();
    job.path = path;
    job.size = size;
    job.level = level;
    return &job;
}

void Deflater::start(std::vector<Job*> order)
{
    std::unique_lock<std::mutex> lock(mutex_);
    order_ = std::move(order);
    next_ = 0;
    const auto count = std::min<std::size_t>(workers_, order_.size());
    // The workers never take a signal: the main thread's handler removes the temporary archive.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    for (std::size_t i = threads_.size(); i < count; ++i)
        threads_.emplace_back(&Deflater::work, this);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool Deflater::canBegin(const Job& job) const
{
    // One job always runs, however large; the rest wait for room.
    return open_ == 0 || (open_ < maxOpen_ && charged_ + cost(job) <= memory_);
}

void Deflater::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        room_.wait(lock, [this] {
            return stopping_
                   || (next_ < order_.size()
                       && (order_[next_]->state != Job::State::Waiting || canBegin(*order_[next_])));
        });
        if (stopping_)
            return;
        Job& job = *order_[next_++];
        if (job.state != Job::State::Waiting)
            continue; // taken by the writer, or no longer wanted
        runLocked(job, lock);
    }
}

void Deflater::runLocked(Job& job, std::unique_lock<std::mutex>& lock)
{
    job.state = Job::State::Running;
    job.charged = cost(job);
    charged_ += job.charged;
    ++open_;
    lock.unlock();
    run(job);
    lock.lock();
    finish(job);
}

void Deflater::run(Job& job)
{
    try {
        deflate(job);
    } catch (const std::bad_alloc&) {
        freeOutcome(job);
        job.error = "cannot be deflated: " + fl::systemReason(ENOMEM);
    }
}

void Deflater::deflate(Job& job)
{
    // Not blocking: a FIFO put in the file's place must not hang the run.
    job.fd = ::open(job.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (job.fd < 0) {
        job.error = fl::systemReason(errno);
        return;
    }
    if (job.size <= kWholeFile)
        deflateWhole(job);
    else
        deflateStream(job, spillFolder_);
}

void Deflater::finish(Job& job)
{
    const std::uint64_t before = charged_;
    charged_ -= job.charged;
    if (job.state == Job::State::Dropped) {
        freeOutcome(job);
        job.charged = 0;
        --open_;
    } else {
        // A spill file counts as a stream's memory until it is written, which bounds the disk
        // space taken ahead of the writer as well.
        job.charged = job.bytes ? job.entrySize : job.size > kWholeFile ? kStreamMemory : 0;
        charged_ += job.charged;
        job.state = Job::State::Done;
    }
    if (awaited_ == &job)
        done_.notify_one();
    if (charged_ < before)
        room_.notify_all();
}

Job& Deflater::take(Job* job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Not begun: the writer would wait for it anyway, so it deflates it itself.
    if (job->state == Job::State::Waiting)
        runLocked(*job, lock);
    // Begun: while it runs, the writer deflates the files after it rather than sleep.
    awaited_ = job;
    while (job->state == Job::State::Running) {
        while (next_ < order_.size() && order_[next_]->state != Job::State::Waiting)
            ++next_;
        if (next_ < order_.size() && canBegin(*order_[next_]))
            runLocked(*order_[next_++], lock);
        else
            done_.wait(lock);
    }
    awaited_ = nullptr;
    if (job->state == Job::State::Dropped && job->error.empty())
        job->error = "was dropped before it was written";
    return *job;
}

void Deflater::release(Job* job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switch (job->state) {
    case Job::State::Waiting:
        job->state = Job::State::Dropped;
        break;
    case Job::State::Running:
        job->state = Job::State::Dropped; // the worker frees it when done
        return;
    case Job::State::Done:
        freeOutcome(*job);
        charged_ -= job->charged;
        job->charged = 0;
        --open_;
        job->state = Job::State::Dropped;
        break;
    case Job::State::Dropped:
        return;
    }
    room_.notify_all();
}

} // namespace wzzip
