// Opening a stock game: every PK3 of Debian's OpenArena install read and its player models
// listed. Also reports the memory the file system holds against the size of the archives'
// central directories: game_bench --benchmark_counters_tabular=true. Also lists a game folder of
// many loose models: game_bench --benchmark_filter=Loose
#include "game/GameFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

std::uint32_t little32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The size of the archive's central directory, from its end record (0 when none is found).
std::uint64_t centralDirectorySize(const fs::path& archive)
{
    std::ifstream in(archive, std::ios::binary);
    const auto size = static_cast<std::uint64_t>(fs::file_size(archive));
    const std::uint64_t tail = std::min<std::uint64_t>(size, 65536 + 22);
    in.seekg(static_cast<std::streamoff>(size - tail));
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(tail));
    for (std::size_t at = bytes.size() >= 22 ? bytes.size() - 22 : 0;; --at) {
        if (little32(bytes, at) == 0x06054b50)
            return little32(bytes, at + 12);
        if (at == 0)
            return 0;
    }
}

void openStockOpenArena(benchmark::State& state)
{
    if (!fs::exists(kOpenArenaData + "/pak0.pk3")) {
        state.SkipWithError("OpenArena's data is not installed");
        return;
    }
    // A home without an own folder: the stock install alone.
    const fl::Machine machine{(fs::temp_directory_path() / "fennerlode-bench-no-home").string(), "/"};
    std::size_t models = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        const auto game = fl::GameFileSystem::open(kOpenArenaData, machine);
        const auto list = game.playerModels();
        benchmark::DoNotOptimize(list.data());
        models = list.size();
        held = game.bytesHeld();
    }
    // What stays allocated while the game is open, as the C library counts it.
    const std::size_t before = ::mallinfo2().uordblks;
    const auto kept = fl::GameFileSystem::open(kOpenArenaData, machine);
    const std::size_t heap = ::mallinfo2().uordblks - before;
    std::uint64_t directories = 0;
    for (const auto& entry : fs::directory_iterator(kOpenArenaData)) {
        if (entry.path().extension() == ".pk3")
            directories += centralDirectorySize(entry.path());
    }
    state.counters["models"] = static_cast<double>(models);
    state.counters["bytes_held"] = static_cast<double>(held);
    state.counters["heap_held"] = static_cast<double>(heap);
    state.counters["central_directories"] = static_cast<double>(directories);
}
BENCHMARK(openStockOpenArena)->Unit(benchmark::kMillisecond);

// Listing a game folder of many loose model folders: the time should grow with the models, not
// with their square.
void listLooseModels(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path root = fs::temp_directory_path() / ("fennerlode-bench-models-" + std::to_string(::getpid()));
    const fs::path players = root / "baseq3" / "models" / "players";
    for (std::size_t i = 0; i < count; ++i)
        fs::create_directories(players / ("model" + std::to_string(i)));
    std::size_t models = 0;
    for (auto _ : state) {
        const fl::GameFileSystem game({(root / "baseq3").string()});
        const auto list = game.playerModels();
        benchmark::DoNotOptimize(list.data());
        models = list.size();
    }
    fs::remove_all(root);
    state.counters["models"] = static_cast<double>(models);
}
BENCHMARK(listLooseModels)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
