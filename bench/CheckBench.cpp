// Checking a whole skin as fennerlode-check does: a PK3 of three .skin files, three 512x512 TGA
// textures, a 64x64 icon, the bot's four files and its entry, over a game folder that holds
// OpenArena's model "major" (its three .md3 files, read from the installed game): check_bench
//   BM_CheckPk3  opens the game folder and the PK3 and checks everything (the program's work)
//   BM_CheckSkin checks the skin on a game file system already open (the wizard's Create)
#include "check/Check.h"

#include "base/Platform.h"
#include "game/formats/Image.h"
#include "game/formats/Tga.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOpenArenaData = "/usr/share/games/openarena/baseoa";

// A picture with some noise in it, so that deflate works as hard as on a painted one.
std::string texture(int size, unsigned seed)
{
    std::mt19937 random(seed);
    fl::Image image;
    image.width = size;
    image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size * size * 4));
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = static_cast<std::uint8_t>((i / 64 % 200) + random() % 32);
    return fl::encodeTga(image);
}

struct Setup {
    fs::path folder;
    std::string game;
    std::string pk3;
    std::string error;

    Setup()
    {
        folder = fs::temp_directory_path() / ("check_bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        game = (folder / "game").string();
        fs::create_directories(game);
        const std::string model = "models/players/major/";
        try {
            const fl::GameFileSystem stock({kOpenArenaData}, [](const std::string&) {});
            for (const char* part : {"lower.md3", "upper.md3", "head.md3"}) {
                const std::string bytes = stock.read(model + part);
                fs::create_directories(fs::path(game) / model);
                fl::writeBytes((fs::path(game) / model / part).string(), bytes);
            }
        } catch (const std::exception& e) {
            error = "OpenArena's major model is not installed: " + std::string(e.what());
            return;
        }
        std::vector<std::pair<std::string, std::string>> files{
            {model + "lower_bench.skin", "l_lower,models/players/major/b_lower.tga\n"},
            {model + "upper_bench.skin", "u_torso,models/players/major/b_torso.tga\ntag_head,\ntag_weapon,\n"},
            {model + "head_bench.skin", "h_head,models/players/major/b_head.tga\n"},
            {model + "b_lower.tga", texture(512, 1)},
            {model + "b_torso.tga", texture(512, 2)},
            {model + "b_head.tga", texture(512, 3)},
            {model + "icon_bench.tga", texture(64, 4)},
            {"botfiles/bots/bench_c.c",
             "skill 1\n{\n\tCHARACTERISTIC_CHAT_FILE \"bots/bench_t.c\"\n\tCHARACTERISTIC_CHAT_NAME "
             "\"bench\"\n}\n"},
            {"botfiles/bots/bench_i.c", "weight \"item_health\" { return 10; }\n"},
            {"botfiles/bots/bench_w.c", "weight \"Railgun\" { return 10; }\n"},
            {"botfiles/bots/bench_t.c", "chat \"bench\"\n{\n}\n"},
            {"scripts/bench.bot", "{\n\tname bench\n\tmodel major/bench\n\taifile bots/bench_c.c\n}\n"},
        };
        pk3 = (folder / "skin_bench.pk3").string();
        int code = 0;
        zip_t* zip = zip_open(pk3.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (const char* dir :
             {"botfiles/", "botfiles/bots/", "models/", "models/players/", "models/players/major/", "scripts/"})
            zip_dir_add(zip, dir, ZIP_FL_ENC_RAW);
        for (const auto& file : files) {
            zip_source_t* source = zip_source_buffer(zip, file.second.data(), file.second.size(), 0);
            zip_file_add(zip, file.first.c_str(), source, ZIP_FL_ENC_RAW);
        }
        zip_close(zip);
    }
    ~Setup() { fs::remove_all(folder); }
};

const Setup& setup()
{
    static const Setup instance;
    return instance;
}

void checkPk3Whole(benchmark::State& state)
{
    if (!setup().error.empty()) {
        state.SkipWithError(setup().error.c_str());
        return;
    }
    std::vector<fl::Finding> found;
    for (auto _ : state) {
        found = fl::checkPk3({setup().game}, setup().pk3);
        benchmark::DoNotOptimize(found.data());
    }
    // The skin has no team variants: two warnings, nothing else.
    state.counters["findings"] = static_cast<double>(found.size());
    if (found.size() != 2 || fl::hasErrors(found))
        state.SkipWithError(("unexpected findings, the first: " + fl::findingLine(found.front())).c_str());
}
BENCHMARK(checkPk3Whole)->Name("BM_CheckPk3")->Unit(benchmark::kMillisecond);

void checkSkinOnOpenGame(benchmark::State& state)
{
    if (!setup().error.empty()) {
        state.SkipWithError(setup().error.c_str());
        return;
    }
    fl::GameFileSystem game({setup().game});
    game.addPk3First(setup().pk3);
    for (auto _ : state) {
        const auto found = fl::checkSkin(game, "major", "bench");
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(checkSkinOnOpenGame)->Name("BM_CheckSkin")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
